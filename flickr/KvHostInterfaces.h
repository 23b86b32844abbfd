#pragma once
// Interfaces that the host application offers through its IUnknown (its log sink in
// logging/IKvLogCallback.h, which the log bridge needs), shared by the plug-in, its
// tests and the sample host. The host is built with Microsoft's compiler: these are plain COM
// interfaces (no destructors, no data), so g++ lays out their tables as it does.
#include "logging/IKvLogCallback.h"

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

struct KvUserDataRecord;
struct KvUserDataInfo;

// One value of IKvHostEnvironment::GetValues. The plug-in allocates the entry and its zeroed
// buffer, and frees both; the host writes only into the buffer.
struct KvHostValue
{
    uint64_t size;    // bytes of data
    void* data;
};
static_assert(sizeof(KvHostValue) == 16, "KvHostValue is 16 bytes on x64");
static_assert(offsetof(KvHostValue, size) == 0, "KvHostValue::size at 0");
static_assert(offsetof(KvHostValue, data) == 8, "KvHostValue::data at 8");

// Keys of IKvHostEnvironment::GetValues.
enum KvHostValueKey : int
{
    KV_HOSTVALUE_LANGID = 1,        // one entry of 4 bytes: the language id
    KV_HOSTVALUE_UILANGUAGE = 2,    // one entry of 260 bytes: the user-interface language code
    KV_HOSTVALUE_CONFIGFILES = 3,   // up to ten entries of 260 bytes: configuration file paths
};
constexpr UINT kKvHostValueTextBytes = 260;
constexpr UINT kKvHostMaxConfigFiles = 10;

// {FAE6D0B3-3D03-446F-9881-591A96B19C70}
struct IKvHostEnvironment : public IUnknown
{
    // count: entries offered on entry, entries filled on return. Negative: no values.
    virtual HRESULT STDMETHODCALLTYPE GetValues(int key, KvHostValue** entries, UINT* count) = 0;
};

// {613418B2-6CC0-408F-A30D-F51AC2C1264D}
struct IKvResourceFileName : public IUnknown
{
    // Names the localisation resource library file; empty for none.
    virtual HRESULT STDMETHODCALLTYPE ZEL_GetResourceFileName(LPWSTR buffer, UINT capacity) = 0;
};

// {0E5A67F6-A6B1-47CC-82F9-549482675D90}
struct IKvHostProgress : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;             // never called
    virtual HRESULT STDMETHODCALLTYPE Begin(UINT range) = 0;
    // A negative result aborts the transfer.
    virtual HRESULT STDMETHODCALLTYPE SetPercent(BYTE percent) = 0;
    virtual HRESULT STDMETHODCALLTYPE End() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(LPCWSTR text) = 0;
};

// {1BC4B43F-D272-48ED-A5EA-419A0DBB624F}
struct IKvUserDataCB : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE QueryUserData(KvUserDataRecord* record, BOOL* save,
                                                    KvUserDataInfo* info) = 0;
};

__CRT_UUID_DECL(IKvHostEnvironment, 0xfae6d0b3, 0x3d03, 0x446f, 0x98, 0x81, 0x59, 0x1a, 0x96, 0xb1, 0x9c, 0x70)
__CRT_UUID_DECL(IKvResourceFileName, 0x613418b2, 0x6cc0, 0x408f, 0xa3, 0x0d, 0xf5, 0x1a, 0xc2, 0xc1, 0x26, 0x4d)
__CRT_UUID_DECL(IKvHostProgress, 0x0e5a67f6, 0xa6b1, 0x47cc, 0x82, 0xf9, 0x54, 0x94, 0x82, 0x67, 0x5d, 0x90)
__CRT_UUID_DECL(IKvUserDataCB, 0x1bc4b43f, 0xd272, 0x48ed, 0xa5, 0xea, 0x41, 0x9a, 0x0d, 0xbb, 0x62, 0x4f)

inline constexpr IID IID_IKvHostEnvironment = {0xfae6d0b3, 0x3d03, 0x446f, {0x98, 0x81, 0x59, 0x1a, 0x96, 0xb1, 0x9c, 0x70}};
inline constexpr IID IID_IKvResourceFileName = {0x613418b2, 0x6cc0, 0x408f, {0xa3, 0x0d, 0xf5, 0x1a, 0xc2, 0xc1, 0x26, 0x4d}};
inline constexpr IID IID_IKvHostProgress = {0x0e5a67f6, 0xa6b1, 0x47cc, {0x82, 0xf9, 0x54, 0x94, 0x82, 0x67, 0x5d, 0x90}};
inline constexpr IID IID_IKvUserDataCB = {0x1bc4b43f, 0xd272, 0x48ed, {0xa5, 0xea, 0x41, 0x9a, 0x0d, 0xbb, 0x62, 0x4f}};
