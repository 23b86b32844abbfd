#pragma once
// The per-user record store's interface. Its table follows Microsoft's x64 layout: slot 11 is
// the one deleting destructor there, so it is declared as an explicit operation and the
// interface has no virtual destructor of its own (g++ would give it two slots).
#include <windows.h>
#include <unknwn.h>

#include "classlib/classlib.h"
#include "flickr/KvUserDataRecord.h"

// GetUserData flags.
constexpr UINT KV_USERDATA_NO_HOST = 0x1;       // never ask the host for a missing login
constexpr UINT KV_USERDATA_NO_REGISTRY = 0x2;   // do not read the stored record first

// {A49D3E64-01D0-4C83-B81D-5623919B4ECC}
struct IKvUserData : public IUnknown
{
    // Slots 1 to 3: QueryInterface, AddRef, Release.

    // 4. The stored record of the service (NULL: the mandant's own), optionally combined with
    //    key (scrambleMode 1); S_OK, S_FALSE when no complete record was found, E_FAIL when
    //    the host entered nothing.
    virtual HRESULT STDMETHODCALLTYPE GetUserData(IUnknown* callback, KvUserDataRecord* record,
                                                  UINT scrambleMode, LPCWSTR service, LPCWSTR key,
                                                  UINT flags) = 0;
    // 5. Deletes the service's key, or with no service the mandant's own record.
    virtual HRESULT STDMETHODCALLTYPE DeleteUserData(IUnknown* callback, LPCWSTR service) = 0;
    // 6. Stores the record for the service (NULL: the mandant's own).
    virtual HRESULT STDMETHODCALLTYPE SetUserData(IUnknown* callback, KvUserDataRecord* record,
                                                  LPCWSTR service) = 0;
    // 7. Always E_FAIL.
    virtual HRESULT STDMETHODCALLTYPE GetUserDataInfo(IUnknown* callback, KvUserDataInfo* info,
                                                      LPCWSTR service) = 0;
    // 8.
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    // 9. The name of the service with that id, cut to capacity - 1 characters; E_FAIL for an
    //    unknown id.
    virtual HRESULT STDMETHODCALLTYPE GetServiceName(UINT id, LPWSTR buffer, UINT capacity) = 0;
    // 10.
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    // 11. Destroys the object; bit 0 of flags also frees its memory. Returns the object.
    virtual void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) = 0;
    // 12.
    virtual CString STDMETHODCALLTYPE GetMandant(IUnknown* callback) = 0;
    // 13 to 15.
    virtual CString STDMETHODCALLTYPE Reserved12() = 0;
    virtual void STDMETHODCALLTYPE Reserved13() = 0;
    virtual void STDMETHODCALLTYPE Reserved14() = 0;
    // 16. The id of the first service whose name equals name without regard to case.
    virtual HRESULT STDMETHODCALLTYPE GetServiceId(CString name, UINT* id) = 0;

protected:
    ~IKvUserData() = default;
};

__CRT_UUID_DECL(IKvUserData, 0xa49d3e64, 0x01d0, 0x4c83, 0xb8, 0x1d, 0x56, 0x23, 0x91, 0x9b, 0x4e, 0xcc)

inline constexpr IID IID_IKvUserData = {0xa49d3e64, 0x01d0, 0x4c83, {0xb8, 0x1d, 0x56, 0x23, 0x91, 0x9b, 0x4e, 0xcc}};
