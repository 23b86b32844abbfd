#include "classlib/KvHostCall.h"

#include "classlib/CException.h"
#include "classlib/CInvalidArgException.h"
#include "classlib/CMemoryException.h"

#include <new>

HRESULT KvHResultOfCaughtException() noexcept
{
    try {
        throw;
    } catch (CMemoryException* e) {
        e->Delete();
        return E_OUTOFMEMORY;
    } catch (CInvalidArgException* e) {
        e->Delete();
        return E_INVALIDARG;
    } catch (CException* e) {
        e->Delete();
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
