// Reading a COM stream as ANSI text, and the log lines it writes.
#include "zel/KvGlobal.h"

#include "logging/RecordingOutput.h"
#include "support/CStringPrinter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class StreamToStringTest : public LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        ASSERT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    }
    void TearDown() override
    {
        // stream is still null when SetUp's assertion failed; TearDown runs all the same.
        if (stream)
            stream->Release();
        LogFixture::TearDown();
    }

    void Write(const std::string& bytes)
    {
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    }

    ULONGLONG Position()
    {
        const LARGE_INTEGER zero = {};
        ULARGE_INTEGER position = {};
        // A seek of zero from the current place reports the position without moving it.
        stream->Seek(zero, STREAM_SEEK_CUR, &position);
        return position.QuadPart;
    }

    IStream* stream = nullptr;
};

} // namespace

TEST_F(StreamToStringTest, WholeContentFromTheStartAndBackToIt)
{
    // 3003 bytes need three reads of 1024, so the pieces have to be joined in order.
    const std::string text = std::string(3000, 'x') + "end";
    Write(text);   // leaves the position at the end
    EXPECT_EQ(StreamToString(stream), CString(std::wstring(text.begin(), text.end()).c_str()));
    EXPECT_EQ(Position(), 0u);
}

TEST_F(StreamToStringTest, EachReadStopsAtAZeroByte)
{
    // Reads go in 1,024 bytes: the zero cuts the rest of the first read only.
    std::string bytes = std::string(1000, 'a') + '\0' + std::string(100, 'b');
    Write(bytes);
    // The first read holds the 1000 a's, the zero and 23 b's, which are lost; the second read
    // brings the other 77, that is 1101 - 1024.
    EXPECT_EQ(StreamToString(stream), CString(L'a', 1000) + CString(L'b', 1101 - 1024));
}

TEST_F(StreamToStringTest, BytesAreAnsiText)
{
    Write("gr\xfc\xdf");
    // The expected text comes from the same kind of conversion, so the test does not depend on one
    // particular code page. The zeroed array supplies the terminator.
    wchar_t expected[8] = {};
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, "gr\xfc\xdf", 4, expected, 8);
    EXPECT_EQ(StreamToString(stream), expected);
}

TEST_F(StreamToStringTest, EmptyAndNullStreams)
{
    EXPECT_EQ(StreamToString(stream), L"");
    EXPECT_EQ(StreamToString(nullptr), L"");
}

TEST_F(StreamToStringTest, LogsTheTextAtDebugLevel)
{
    Write("answer text");
    g_pBasicLog = &log;
    StreamToString(stream);
    ASSERT_EQ(out.lines.size(), 2u);
    // A find result of 0 means the line starts with this; the source line number after it is left
    // open.
    EXPECT_EQ(out.lines[0].text.find(L"\tLOG_WRITE[File: KvGlobal.cpp, Line: "), 0u);
    EXPECT_EQ(out.lines[1].text, L"\tanswer text");
    EXPECT_EQ(out.lines[1].level, LOG_DEBUG);
}

TEST_F(StreamToStringTest, WithoutALogObjectNothingIsWritten)
{
    Write("quiet");
    g_pBasicLog = nullptr;
    EXPECT_EQ(StreamToString(stream), L"quiet");
    EXPECT_TRUE(out.lines.empty());
}
