// The save-log export to a file: text with its mark, the dump, message 92 only after success.
#include "SaveLogFixture.h"
#include "logging/ShowSaveLogDialog.h"
#include "logging/basic_log.h"

class LogExportTest : public SaveLogFixture
{
protected:
    C_BasicLog_LogOut_RingBuffer ring{10};
};

TEST_F(LogExportTest, TextExportIsTheMarkThenTheRingOldestFirst)
{
    ring.Write(LOG_EMERG, L"abcdefgh");
    ring.Write(LOG_EMERG, L"ij");
    EXPECT_TRUE(SaveLogExport(ring, m_file.c_str(), TRUE));
    const std::wstring text = L"efgh\r\nij\r\n";
    std::vector<unsigned char> expected = {0xFF, 0xFE};
    for (wchar_t c : text) {
        expected.push_back(static_cast<unsigned char>(c));
        expected.push_back(static_cast<unsigned char>(c >> 8));
    }
    EXPECT_EQ(ReadAll(m_file), expected);
    EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"The log has been saved."});
}

TEST_F(LogExportTest, AnEmptyRingGivesTheMarkOrTheHeaderAlone)
{
    EXPECT_TRUE(SaveLogExport(ring, m_file.c_str(), TRUE));
    EXPECT_EQ(ReadAll(m_file), (std::vector<unsigned char>{0xFF, 0xFE}));
    EXPECT_TRUE(SaveLogExport(ring, m_file.c_str(), FALSE));
    EXPECT_EQ(ReadAll(m_file).size(), C_BasicLog_LogOut_RingBuffer::kLgzHeaderBytes);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(LogExportTest, ADumpHoldsOneBlockPerPart)
{
    ring.Write(LOG_EMERG, L"abcdefgh");
    ring.Write(LOG_EMERG, L"ij");
    EXPECT_TRUE(SaveLogExport(ring, m_file.c_str(), FALSE));
    const std::vector<unsigned char> dump = ReadAll(m_file);
    ASSERT_GT(dump.size(), 32u + 12);
    EXPECT_EQ(dump[32], 0x81);
    EXPECT_EQ(dump[33], 0xFA);
    EXPECT_EQ(dump[40], 12);   // unpacked length of the older part: "efgh\r\n"
}

TEST_F(LogExportTest, AFileThatCannotBeCreatedShowsItsErrorNotTheSavedMessage)
{
    const std::wstring path = m_file + L"-missing-folder\\log.txt";
    EXPECT_FALSE(SaveLogExport(ring, path.c_str(), TRUE));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0], L"The log has been saved.");
    EXPECT_FALSE(Boxes()[0].empty());
}
