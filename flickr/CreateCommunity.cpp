#include "flickr/CreateCommunity.h"

#include "classlib/KvHostCall.h"
#include "flickr/flickr.h"

#include <new>

extern "C" CKvCommunityBase* CreateCommunity(IUnknown* host, UINT flags)
{
    // The only entry point that runs in the module's own class-library state.
    AFX_MAINTAIN_STATE2 state(AfxGetStaticModuleState());
    // A construction that fails has undone what it attached: the object is simply not there.
    return KvHostCall<CKvCommunityBase*>(nullptr, [&] { return new (std::nothrow) CKvFlickr(host, flags); });
}
