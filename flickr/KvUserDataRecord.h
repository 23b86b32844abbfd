#pragma once
// The records that the user-data store exchanges with its callers and with the host
// (IKvUserDataCB). Both cross the boundary to the host, which is built with Microsoft's
// compiler: the layouts are fixed, little-endian, 4-byte aligned.
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Characters of one text field, terminator included: a stored text holds at most 511.
constexpr UINT kKvUserDataTextChars = 512;
constexpr UINT kKvUserDataTextBytes = kKvUserDataTextChars * sizeof(wchar_t);

// Texts of a user record, as indexes into KvUserDataRecord::text.
enum KvUserDataText : UINT
{
    KV_USERDATA_TEXT1 = 0,
    KV_USERDATA_TEXT2 = 1,
    KV_USERDATA_TEXT3 = 2,   // the photo service's authorisation token
    KV_USERDATA_TEXT4 = 3,   // after a host dialog: the machine's Windows product id
    KV_USERDATA_TEXT_COUNT = 4,
};
constexpr UINT KV_USERDATA_TOKEN = KV_USERDATA_TEXT3;

// One login record: four zero-terminated, zero-padded UTF-16 texts. Complete when texts 1 and
// 2 are both non-empty.
struct KvUserDataRecord
{
    static constexpr uint32_t kSize = 4104;

    uint32_t cbSize;                                            // kSize
    wchar_t text[KV_USERDATA_TEXT_COUNT][kKvUserDataTextChars];
    uint32_t reserved;                                          // 0
};
static_assert(sizeof(wchar_t) == 2, "texts are UTF-16");
static_assert(sizeof(KvUserDataRecord) == KvUserDataRecord::kSize, "KvUserDataRecord is 4104 bytes");
static_assert(alignof(KvUserDataRecord) == 4, "KvUserDataRecord is 4-byte aligned");
static_assert(offsetof(KvUserDataRecord, cbSize) == 0, "KvUserDataRecord::cbSize at 0");
static_assert(offsetof(KvUserDataRecord, text[0]) == 4, "text 1 at 4");
static_assert(offsetof(KvUserDataRecord, text[1]) == 1028, "text 2 at 1028");
static_assert(offsetof(KvUserDataRecord, text[2]) == 2052, "text 3 at 2052");
static_assert(offsetof(KvUserDataRecord, text[3]) == 3076, "text 4 at 3076");
static_assert(offsetof(KvUserDataRecord, reserved) == 4100, "KvUserDataRecord::reserved at 4100");

// Information handed to the host with a query for a login. The store fills text 4 only, with
// the service's display text.
struct KvUserDataInfo
{
    static constexpr uint32_t kSize = 6148;
    static constexpr UINT kTextCount = 6;
    static constexpr UINT kDisplayText = 3;   // text 4

    uint32_t cbSize;                                  // kSize
    wchar_t text[kTextCount][kKvUserDataTextChars];
};
static_assert(sizeof(KvUserDataInfo) == KvUserDataInfo::kSize, "KvUserDataInfo is 6148 bytes");
static_assert(alignof(KvUserDataInfo) == 4, "KvUserDataInfo is 4-byte aligned");
static_assert(offsetof(KvUserDataInfo, cbSize) == 0, "KvUserDataInfo::cbSize at 0");
static_assert(offsetof(KvUserDataInfo, text[0]) == 4, "info text 1 at 4");
static_assert(offsetof(KvUserDataInfo, text[1]) == 1028, "info text 2 at 1028");
static_assert(offsetof(KvUserDataInfo, text[2]) == 2052, "info text 3 at 2052");
static_assert(offsetof(KvUserDataInfo, text[3]) == 3076, "info text 4 at 3076");
static_assert(offsetof(KvUserDataInfo, text[4]) == 4100, "info text 5 at 4100");
static_assert(offsetof(KvUserDataInfo, text[5]) == 5124, "info text 6 at 5124");
