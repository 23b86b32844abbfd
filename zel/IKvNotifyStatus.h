#pragma once
// Progress interfaces of a running transfer.
//
// Table layout: the host is built with Microsoft's compiler and calls the community object, a
// CKvHttpFile, through its table. Microsoft's x64 table of IKvNotifyStatus is QueryInterface,
// AddRef, Release, OnDownloadProgress, OnUploadProgress, then ONE slot for the deleting
// destructor; g++ would put two slots there for a virtual destructor and shift every later
// operation. So:
//   - neither IKvNotifyStatus nor any class derived from it declares a virtual destructor;
//   - slot 5 is ScalarDeletingDestructor (flags) with Microsoft's meaning: destroy the object,
//     and free its memory when bit 0 (KV_DELETE_FREE) is set; Release calls it at count 0;
//   - every concrete class implements it as `return KvDestroy(this, flags);` and is final;
//     base classes keep their destructors protected, so nothing deletes through a base pointer;
//   - a derived class's own virtual operations follow slot 5 directly, in declaration order
//     (CKvHttpFile adds none, so CKvCommunityBase's first operation is slot 6).
#include <windows.h>
#include <unknwn.h>

#include <type_traits>

class CKvHttpFile;

// {D15F028E-5229-4D61-A0E7-3FD64860C9DB}
inline constexpr IID IID_IKvNotifyStatus =
    {0xd15f028e, 0x5229, 0x4d61, {0xa0, 0xe7, 0x3f, 0xd6, 0x48, 0x60, 0xc9, 0xdb}};
// {803EA36A-41F3-47A9-8841-ECF6B46DF9B2}
inline constexpr IID IID_IKvNotifyStatusEx =
    {0x803ea36a, 0x41f3, 0x47a9, {0x88, 0x41, 0xec, 0xf6, 0xb4, 0x6d, 0xf9, 0xb2}};

// Bit 0 of ScalarDeletingDestructor's flags: free the memory after destruction.
constexpr unsigned int KV_DELETE_FREE = 0x1;

struct IKvNotifyStatus : public IUnknown
{
    // percent 0 to 100, maximum 100. A negative result aborts the transfer with that HRESULT.
    virtual HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) = 0;
    // Stands in the slot of Microsoft's deleting destructor. Returns the object's address.
    virtual void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) = 0;
};

// An optional richer progress sink that also sees the transfer state. The state record is nested
// in CKvHttpFile, which derives from IKvNotifyStatus, so the interface names it through a template
// that is only instantiated once CKvHttpFile is complete: include "zel/KvHttpFile.h" to use it.
template <class HttpFile>
struct IKvNotifyStatusExT : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnNotifyStatusEx(HttpFile* source, BYTE percent, BYTE maximum,
                                                       typename HttpFile::CTransferState* state) = 0;
};
using IKvNotifyStatusEx = IKvNotifyStatusExT<CKvHttpFile>;

__CRT_UUID_DECL(IKvNotifyStatus, 0xd15f028e, 0x5229, 0x4d61, 0xa0, 0xe7, 0x3f, 0xd6, 0x48, 0x60, 0xc9, 0xdb)
__CRT_UUID_DECL(IKvNotifyStatusEx, 0x803ea36a, 0x41f3, 0x47a9, 0x88, 0x41, 0xec, 0xf6, 0xb4, 0x6d, 0xf9, 0xb2)

// The body of a concrete class's ScalarDeletingDestructor. Only for final classes: the destructor
// it runs must be the most derived one.
template <class T>
void* KvDestroy(T* object, unsigned int flags)
{
    static_assert(std::is_final_v<T>, "the deleting destructor belongs to the concrete, final class");
    void* const address = object;
    if (flags & KV_DELETE_FREE)
        delete object;
    else
        object->~T();
    return address;
}

static_assert(!std::has_virtual_destructor_v<IKvNotifyStatus>,
              "a virtual destructor takes two table slots under g++ and one under Microsoft's compiler");
