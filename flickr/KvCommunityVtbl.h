#pragma once
// The community object as a host sees it: a pointer to a table of plain functions that each
// take the object first, laid out as Microsoft's x64 compiler lays out the object's table. A
// host built with any compiler can call the object through these; CreateCommunity is exported
// undecorated from korvazel_u.dll.
#include <windows.h>
#include <unknwn.h>

#include <cstddef>

#include "flickr/KvCommunityData.h"

struct KvCommunityObject;

struct KvCommunityVtbl
{
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(KvCommunityObject* self, REFIID iid, void** out);
    ULONG(STDMETHODCALLTYPE* AddRef)(KvCommunityObject* self);
    ULONG(STDMETHODCALLTYPE* Release)(KvCommunityObject* self);
    HRESULT(STDMETHODCALLTYPE* OnDownloadProgress)(KvCommunityObject* self, void* source, BYTE percent, BYTE maximum);
    HRESULT(STDMETHODCALLTYPE* OnUploadProgress)(KvCommunityObject* self, void* source, BYTE percent, BYTE maximum);
    // The object's deleting destructor: the host never calls it, Release does.
    void*(STDMETHODCALLTYPE* DeletingDestructor)(KvCommunityObject* self, unsigned int flags);
    LPCWSTR(STDMETHODCALLTYPE* GetStartUrl)(KvCommunityObject* self);
    LPCWSTR(STDMETHODCALLTYPE* GetSiteUrl2)(KvCommunityObject* self);
    LPCWSTR(STDMETHODCALLTYPE* GetSiteUrl3)(KvCommunityObject* self);
    LPCWSTR(STDMETHODCALLTYPE* GetSiteUrl)(KvCommunityObject* self);
    LPCWSTR(STDMETHODCALLTYPE* GetName)(KvCommunityObject* self);
    LPCWSTR(STDMETHODCALLTYPE* GetTermsUrl)(KvCommunityObject* self);
    BOOL(STDMETHODCALLTYPE* IsEnabled)(KvCommunityObject* self);
    BOOL(STDMETHODCALLTYPE* IsTypeSupported)(KvCommunityObject* self, int type);
    UINT(STDMETHODCALLTYPE* GetCommunityId)(KvCommunityObject* self);
    HRESULT(STDMETHODCALLTYPE* GetData)(KvCommunityObject* self, UINT communityId, KvCommunityData* buffer);
    HRESULT(STDMETHODCALLTYPE* SetData)(KvCommunityObject* self, const KvCommunityData* buffer);
    HRESULT(STDMETHODCALLTYPE* Upload)(KvCommunityObject* self, IUnknown* host, UINT communityId, KvUploadItem* item);
    HRESULT(STDMETHODCALLTYPE* OpenSite)(KvCommunityObject* self);
    HRESULT(STDMETHODCALLTYPE* GetUserDataServiceId)(KvCommunityObject* self, int communityId, UINT* serviceId);
};

struct KvCommunityObject
{
    const KvCommunityVtbl* lpVtbl;
};

using PFN_CreateCommunity = KvCommunityObject*(__cdecl*)(IUnknown* host, UINT flags);

// Slot n (counted from 1) is the n-th pointer of the table.
static_assert(offsetof(KvCommunityVtbl, QueryInterface) == 0 * sizeof(void*), "slot 1");
static_assert(offsetof(KvCommunityVtbl, AddRef) == 1 * sizeof(void*), "slot 2");
static_assert(offsetof(KvCommunityVtbl, Release) == 2 * sizeof(void*), "slot 3");
static_assert(offsetof(KvCommunityVtbl, OnDownloadProgress) == 3 * sizeof(void*), "slot 4");
static_assert(offsetof(KvCommunityVtbl, OnUploadProgress) == 4 * sizeof(void*), "slot 5");
static_assert(offsetof(KvCommunityVtbl, DeletingDestructor) == 5 * sizeof(void*), "slot 6");
static_assert(offsetof(KvCommunityVtbl, GetStartUrl) == 6 * sizeof(void*), "slot 7");
static_assert(offsetof(KvCommunityVtbl, GetSiteUrl2) == 7 * sizeof(void*), "slot 8");
static_assert(offsetof(KvCommunityVtbl, GetSiteUrl3) == 8 * sizeof(void*), "slot 9");
static_assert(offsetof(KvCommunityVtbl, GetSiteUrl) == 9 * sizeof(void*), "slot 10");
static_assert(offsetof(KvCommunityVtbl, GetName) == 10 * sizeof(void*), "slot 11");
static_assert(offsetof(KvCommunityVtbl, GetTermsUrl) == 11 * sizeof(void*), "slot 12");
static_assert(offsetof(KvCommunityVtbl, IsEnabled) == 12 * sizeof(void*), "slot 13");
static_assert(offsetof(KvCommunityVtbl, IsTypeSupported) == 13 * sizeof(void*), "slot 14");
static_assert(offsetof(KvCommunityVtbl, GetCommunityId) == 14 * sizeof(void*), "slot 15");
static_assert(offsetof(KvCommunityVtbl, GetData) == 15 * sizeof(void*), "slot 16");
static_assert(offsetof(KvCommunityVtbl, SetData) == 16 * sizeof(void*), "slot 17");
static_assert(offsetof(KvCommunityVtbl, Upload) == 17 * sizeof(void*), "slot 18");
static_assert(offsetof(KvCommunityVtbl, OpenSite) == 18 * sizeof(void*), "slot 19");
static_assert(offsetof(KvCommunityVtbl, GetUserDataServiceId) == 19 * sizeof(void*), "slot 20");
static_assert(sizeof(KvCommunityVtbl) == 20 * sizeof(void*), "twenty slots");
