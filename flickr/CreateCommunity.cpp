#include "flickr/CreateCommunity.h"

#include "flickr/flickr.h"

#include <new>

extern "C" CKvCommunityBase* CreateCommunity(IUnknown* host, UINT flags)
{
    // The only entry point that runs in the module's own class-library state.
    AFX_MAINTAIN_STATE2 state(AfxGetStaticModuleState());
    try {
        return new (std::nothrow) CKvFlickr(host, flags);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return nullptr;
}
