#pragma once
// The host's log sink, offered through the host's IUnknown. The host is built with Microsoft's
// compiler: a plain COM interface (no destructor, no data), laid out by g++ as it does.
#include <windows.h>
#include <unknwn.h>

// {BE4F0673-680C-4729-B527-D49752E78A23}
struct IKvLogCallback : public IUnknown
{
    // 1 errors, 2 debug, 3 everything; anything else, or a failure, means no logging.
    virtual HRESULT STDMETHODCALLTYPE GetLevel(UINT32* level) = 0;
    // One prefixed log line without CR LF. The result is not used.
    virtual HRESULT STDMETHODCALLTYPE Log(LPCWSTR line) = 0;
};

__CRT_UUID_DECL(IKvLogCallback, 0xbe4f0673, 0x680c, 0x4729, 0xb5, 0x27, 0xd4, 0x97, 0x52, 0xe7, 0x8a, 0x23)

inline constexpr IID IID_IKvLogCallback = {0xbe4f0673, 0x680c, 0x4729, {0xb5, 0x27, 0xd4, 0x97, 0x52, 0xe7, 0x8a, 0x23}};
