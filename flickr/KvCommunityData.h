#pragma once
// Records that cross the boundary between the host and the community object: the settings
// block that the host reads and writes, and the host's record of one item to upload. The host
// is built with Microsoft's compiler; the layouts below are fixed byte for byte. Texts are
// zero-terminated UTF-16 within their fields.
#include <windows.h>

#include <cstddef>
#include <cstdint>

// One row of the language table of the settings block.
struct KvCommunityLanguage
{
    wchar_t name[128];
    uint32_t localeId;      // Windows locale id
};

struct KvCommunityData
{
    static constexpr uint32_t kSize = 54464;
    static constexpr int kNameChars = 128;
    static constexpr int kLanguageRows = 7;

    uint32_t size;                                  // bytes of the record
    wchar_t name[kNameChars];                       // display name
    uint32_t communityId;
    BYTE hostArea[51600];                           // kept for the host, never written here
    KvCommunityLanguage languages[kLanguageRows];
    BYTE hostArea2[780];                            // kept for the host, never written here
};

static_assert(sizeof(KvCommunityLanguage) == 260, "a language row is 260 bytes");
static_assert(offsetof(KvCommunityLanguage, localeId) == 256, "locale id after the name");
static_assert(sizeof(KvCommunityData) == KvCommunityData::kSize, "the settings block is 54,464 bytes");
static_assert(offsetof(KvCommunityData, size) == 0, "size word at 0");
static_assert(offsetof(KvCommunityData, name) == 4, "name at 4");
static_assert(offsetof(KvCommunityData, communityId) == 260, "community id at 260");
static_assert(offsetof(KvCommunityData, hostArea) == 264, "host area at 264");
static_assert(offsetof(KvCommunityData, languages) == 51864, "language table at 51,864");
static_assert(offsetof(KvCommunityData, hostArea2) == 53684, "second host area at 53,684");

struct KvUploadItem
{
    static constexpr int kTitleChars = 256;
    static constexpr int kDescriptionChars = 1024;
    static constexpr int kTagsChars = 256;

    uint32_t header;                                // must be non-zero
    wchar_t title[kTitleChars];
    wchar_t description[kDescriptionChars];
    wchar_t tags[kTagsChars];
    BYTE reserved[8];                               // not read
    uint32_t isPrivate;                             // non-zero: not public
    // The file path runs on to its terminator; its capacity is the host's.
    wchar_t filePath[1];
};

static_assert(offsetof(KvUploadItem, header) == 0, "header word at 0");
static_assert(offsetof(KvUploadItem, title) == 4, "title at 4");
static_assert(offsetof(KvUploadItem, description) == 516, "description at 516");
static_assert(offsetof(KvUploadItem, tags) == 2564, "tags at 2,564");
static_assert(offsetof(KvUploadItem, reserved) == 3076, "reserved bytes at 3,076");
static_assert(offsetof(KvUploadItem, isPrivate) == 3084, "private flag at 3,084");
static_assert(offsetof(KvUploadItem, filePath) == 3088, "file path at 3,088");
