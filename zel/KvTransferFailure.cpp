#include "zel/KvTransferFailure.h"

#include "classlib/CException.h"
#include "classlib/CInternetException.h"
#include "logging/basic_log.h"
#include "zel/KvSystemManager.h"

namespace {

// A log line must not change the answer: without memory for it there is none.
template <class TextSource>
void LogFailure(LPCWSTR format, TextSource&& text) noexcept
{
    try {
        CString line;
        line.Format(format, static_cast<LPCWSTR>(text()));
        LOG_WRITE(line);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

} // namespace

HRESULT KvTransferResultOfCaughtException(const KvTransferFailure& failure) noexcept
{
    // The texts are read before the exception is released, while the last error still holds.
    try {
        throw;
    } catch (CInternetException* e) {
        if (failure.internetLog)
            LogFailure(failure.internetLog, [e] { return CKvSystemManager::GetWinINetErrorText(e->m_dwError); });
        e->Delete();
        return failure.internet;
    } catch (CException* e) {
        if (failure.logLastError)
            LogFailure(L"%s", &CKvSystemManager::GetLastErrorText);
        e->Delete();
    } catch (...) {
        if (failure.logLastError)
            LogFailure(L"%s", &CKvSystemManager::GetLastErrorText);
    }
    return E_FAIL;
}
