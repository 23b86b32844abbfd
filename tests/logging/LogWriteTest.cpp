// The source-naming forms LOG_WRITE and LOG_WRITE_XML, and the hexadecimal dump.
#include "RecordingOutput.h"

#include <string>
#include <vector>

using Texts = std::vector<std::wstring>;

// Checks the text that LOG_WRITE, LOG_WRITE_XML and the hex dump hand to a recording output, line
// by line. The two macros take no log argument and go through the global g_pBasicLog, so SetUp
// points it at the fixture's log before each test here. The hex dump tests pass their log directly
// and need only the plain fixture. Expected lines start with one tab at depth 0, and dump rows
// with two.
class LogWriteTest : public LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        g_pBasicLog = &log;
    }
};

TEST_F(LogWriteTest, LongTextIsWrittenInPiecesOf5120)
{
    // The offset must lead to the line of the LOG_WRITE call below, because the macro puts its own
    // line number in the header. Adding or removing a line between the two breaks the test.
    const std::wstring header = KvFormatting::ToString(L"LOG_WRITE[File: LogWriteTest.cpp, Line: %d]", __LINE__ + 3);
    // The formatted text is 12,000 characters: header, LF, message.
    const std::wstring message(12000 - header.size() - 1, L'm');
    LOG_WRITE(message.c_str());

    const std::wstring text = header + L"\n" + message;
    ASSERT_EQ(text.size(), 12000u);
    // The pieces hold 5120, 5120 and 1760 characters, yet four lines come out: the LF behind the
    // header splits the first piece in two. Header and LF count towards that piece, so its message
    // part is shorter by both.
    EXPECT_EQ(out.Texts(), (Texts{L"\t" + header,
                                  L"\t" + message.substr(0, 5120 - header.size() - 1),
                                  L"\t" + text.substr(5120, 5120),
                                  L"\t" + text.substr(10240)}));
    EXPECT_EQ(out.lines.back().text.size(), 1u + 1760u);
    for (const auto& line : out.lines)
        EXPECT_EQ(line.level, LOG_DEBUG);
}

TEST_F(LogWriteTest, ShortTextAndDisabledDebug)
{
    LOG_WRITE(L"a\nb");
    const int line = __LINE__ - 1;
    EXPECT_EQ(out.Texts(), (Texts{KvFormatting::ToString(L"\tLOG_WRITE[File: LogWriteTest.cpp, Line: %d]", line),
                                  L"\ta", L"\tb"}));
    out.lines.clear();
    out.level = LOG_INFO;
    LOG_WRITE(L"not at LOG_INFO");
    EXPECT_TRUE(out.lines.empty());
}

namespace {

struct XmlCall { C_BasicLog_Log* log; int level; std::wstring title; IUnknown* document; };
std::vector<XmlCall> g_xmlCalls;

void RecordXml(C_BasicLog_Log* log, int level, LPCWSTR title, IUnknown* document)
{
    g_xmlCalls.push_back({log, level, title, document});
}

} // namespace

TEST_F(LogWriteTest, XmlFormHandsTitleAndDocumentToTheWriter)
{
    // A made-up address that must never be dereferenced: RecordXml only stores the pointer for
    // comparison.
    IUnknown* const document = reinterpret_cast<IUnknown*>(0x1234);
    // Whether the XML helpers are linked in depends on what else the program uses.
    const BasicLog_XmlWriter linked = BasicLog_SetXmlWriter(nullptr);
    LOG_WRITE_XML(document);
    const int line = __LINE__ - 1;
    const std::wstring title = KvFormatting::ToString(L"LOG_WRITE_XML[File: LogWriteTest.cpp Line: %d]", line);
    // Without the XML helpers only the title is written.
    EXPECT_EQ(out.Texts(), (Texts{L"\t" + title, L"\t"}));

    g_xmlCalls.clear();
    BasicLog_SetXmlWriter(&RecordXml);
    LOG_WRITE_XML(document);
    const int secondLine = __LINE__ - 1;
    // The earlier writer goes back before the assertions, since a failing ASSERT_EQ leaves the
    // test at once and would keep RecordXml installed for later tests.
    BasicLog_SetXmlWriter(linked);
    ASSERT_EQ(g_xmlCalls.size(), 1u);
    EXPECT_EQ(g_xmlCalls[0].log, &log);
    EXPECT_EQ(g_xmlCalls[0].level, LOG_DEBUG);
    EXPECT_EQ(g_xmlCalls[0].title,
              KvFormatting::ToString(L"LOG_WRITE_XML[File: LogWriteTest.cpp Line: %d]\n", secondLine));
    EXPECT_EQ(g_xmlCalls[0].document, document);
}

using HexDumpTest = LogFixture;

TEST_F(HexDumpTest, TwentyBytes)
{
    const BYTE data[20] = {'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0x01, 0x1F, 0x7F, 0x80,
                           'a', 'b', 0x00, 0xFF};
    log.HexDump(LOG_INFO, L"Data of %d bytes", data, 20, FALSE, FALSE);
    // A row covers 16 bytes. In the text column 0x01, 0x1F, 0x80, 0x00 and 0xFF become dots while
    // 0x7F stays as it is. The second row has four bytes, so its text is padded to 16 columns to
    // keep the hex column aligned.
    EXPECT_EQ(out.Texts(),
              (Texts{L"\tData of 20 bytes",
                     L"\t\t0000: Hello world!..\x7f. 48 65 6c 6c 6f 20 77 6f 72 6c 64 21 01 1f 7f 80",
                     L"\t\t0010: ab..             61 62 00 ff"}));
    EXPECT_EQ(log.GetDepth(), 0u);
}

TEST_F(HexDumpTest, Forms)
{
    const BYTE data[3] = {1, 2, 3};
    struct Case { const BYTE* data; int length; BOOL noDump; BOOL noLength; Texts lines; };
    // A null pointer gives NULL with or without noDump, and a length of zero or less gives the
    // title alone. With noLength the title is formatted with 0, though all three bytes are still
    // dumped.
    const Case cases[] = {
        {data, 3, TRUE, FALSE, {L"\tn=3", L"\t\t<data>"}},
        {nullptr, 3, TRUE, FALSE, {L"\tn=3", L"\t\tNULL"}},
        {nullptr, 3, FALSE, FALSE, {L"\tn=3", L"\t\tNULL"}},
        {data, 0, FALSE, FALSE, {L"\tn=0"}},
        {data, -5, FALSE, FALSE, {L"\tn=-5"}},
        {data, 3, FALSE, TRUE, {L"\tn=0", L"\t\t0000: ...              01 02 03"}},
    };
    for (const Case& c : cases) {
        out.lines.clear();
        BasicLog_HexDump(&log, LOG_INFO, L"n=%d", c.data, c.length, c.noDump, c.noLength);
        ASSERT_EQ(out.Texts(), c.lines) << c.length;
    }
}

TEST_F(HexDumpTest, OffsetsPastFourDigitsAndDisabledLevel)
{
    std::vector<BYTE> data(0x10010, 'A');
    log.HexDump(LOG_INFO, L"big", data.data(), static_cast<int>(data.size()), FALSE, TRUE);
    // 0x10010 bytes make 0x1001 rows of 16, plus the title. The last row starts at 0x10000, so its
    // offset grows to five digits instead of being cut to four.
    ASSERT_EQ(out.lines.size(), 1u + 0x1001u);
    EXPECT_EQ(out.lines.back().text.substr(0, 10), L"\t\t10000: A");

    out.lines.clear();
    out.level = LOG_ERR;
    log.HexDump(LOG_INFO, L"hidden", data.data(), 16, FALSE, FALSE);
    EXPECT_TRUE(out.lines.empty());
}
