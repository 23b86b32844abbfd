// The 64-bit length of an open file and the UTF-8 byte helpers of the upload.
#include "zel/CFile64.h"

#include "support/SparseFile.h"
#include "zel/KvGlobal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TempFile
{
public:
    TempFile()
    {
        wchar_t folder[MAX_PATH] = L"";
        wchar_t name[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, folder);
        ::GetTempFileNameW(folder, L"k64", 0, name);
        path = name;
    }
    ~TempFile() { ::DeleteFileW(path.c_str()); }
    std::wstring path;
};

ULONGLONG Position(CFile& file)
{
    return file.GetPosition();
}

// Records what is written through it.
class RecordingFile : public CFile
{
public:
    void Write(const void* buffer, UINT count) override
    {
        ++writes;
        bytes.append(static_cast<const char*>(buffer), count);
    }
    std::string bytes;
    int writes = 0;
};

} // namespace

// The length through the end seek, whatever the pointer was, and the pointer back at the start.
TEST(CFile64, LengthOfAnExistingFileAndThePointerBackAtTheStart)
{
    const struct { const char* name; ULONGLONG length; LONGLONG position; } cases[] = {
        {"sparse file of five gibibytes, pointer moved", 5ULL << 30, 12345},
        {"empty file", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile temp;
        ASSERT_TRUE(MakeSparseFile(temp.path, c.length));
        CFile64 file;
        ASSERT_TRUE(file.Open(temp.path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary));
        file.Seek(c.position, CFile::begin);
        EXPECT_EQ(file.GetLength64(), c.length);
        EXPECT_EQ(Position(file), 0u);
    }
}

TEST(CFile64, LengthOfAWrittenFileAndThePointerBackAtTheStart)
{
    TempFile temp;
    CFile64 file;
    ASSERT_TRUE(file.Open(temp.path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    const std::string data(1000, 'x');
    file.Write(data.data(), static_cast<UINT>(data.size()));
    EXPECT_EQ(file.GetLength64(), 1000u);
    EXPECT_EQ(Position(file), 0u);
}

TEST(CFile64, NoOpenFileReportsTheFailedLength)
{
    CFile64 file;
    EXPECT_EQ(file.GetLength64(), CFile64::kLengthFailed);
}

TEST(Utf8Helpers, LengthsInBytesNotCharacters)
{
    struct Case { const wchar_t* text; int bytes; };
    const Case cases[] = {
        {L"\u00e9\u20acA", 6},     // 2 + 3 + 1
        {L"", 0},
        {L"plain", 5},
        {L"\U0001F600", 4},        // a surrogate pair is one four-byte character
        {L"\r\n--b--", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(GetUtf8Length(CString(c.text)), c.bytes);
    }
}

TEST(Utf8Helpers, WriteStringAsUtf8WritesTheBytesWithoutTerminator)
{
    RecordingFile file;
    WriteStringAsUtf8(&file, CString(L"\u00e9\u20acA"));
    EXPECT_EQ(file.bytes, std::string("\xC3\xA9\xE2\x82\xAC" "A"));
    EXPECT_EQ(file.writes, 1);

    WriteStringAsUtf8(&file, CString());
    EXPECT_EQ(file.writes, 1);   // nothing for an empty text
    WriteStringAsUtf8(nullptr, CString(L"x"));   // nor for no file
}
