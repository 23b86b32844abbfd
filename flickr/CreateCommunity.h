#pragma once
// The library's one export: the host creates its community object here.
#include "flickr/KvCommunityBase.h"

// A new community object with a reference count of 0 (the host's first AddRef owns it), or
// NULL when it cannot be made.
extern "C" CKvCommunityBase* CreateCommunity(IUnknown* host, UINT flags);
