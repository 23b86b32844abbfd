// The save-log export to a file: text with its mark, the dump, message 92 only after success.
#include "logging/ShowSaveLogDialog.h"
#include "logging/basic_log.h"
#include "classlib/AfxMessageBox.h"
#include "classlib/ModuleState.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_boxes;

int RecordBox(LPCWSTR text, UINT, UINT)
{
    g_boxes.push_back(text ? text : L"");
    return IDOK;
}

std::wstring BesideTestProgram(LPCWSTR name)
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

std::vector<unsigned char> ReadAll(const std::wstring& path)
{
    std::vector<unsigned char> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    unsigned char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got)
        bytes.insert(bytes.end(), buffer, buffer + got);
    ::CloseHandle(file);
    return bytes;
}

class LogExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_boxes.clear();
        m_previous = AfxSetMessageBoxHandler(RecordBox);
        m_savedResources = AfxGetResourceHandle();
        m_texts = ::LoadLibraryExW(BesideTestProgram(L"korvazel_res-EN.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_texts, nullptr);
        AfxSetResourceHandle(m_texts);
        m_path = BesideTestProgram((L"export-" + std::to_wstring(::GetCurrentProcessId())).c_str());
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler(m_previous);
        AfxSetResourceHandle(m_savedResources);
        if (m_texts)
            ::FreeLibrary(m_texts);
        ::DeleteFileW(m_path.c_str());
    }

    AfxMessageBoxHandler m_previous = nullptr;
    HINSTANCE m_savedResources = nullptr;
    HMODULE m_texts = nullptr;
    std::wstring m_path;
    C_BasicLog_LogOut_RingBuffer ring{10};
};

} // namespace

TEST_F(LogExportTest, TextExportIsTheMarkThenTheRingOldestFirst)
{
    ring.Write(LOG_EMERG, L"abcdefgh");
    ring.Write(LOG_EMERG, L"ij");
    EXPECT_TRUE(SaveLogExport(ring, m_path.c_str(), TRUE));
    const std::wstring text = L"efgh\r\nij\r\n";
    std::vector<unsigned char> expected = {0xFF, 0xFE};
    for (wchar_t c : text) {
        expected.push_back(static_cast<unsigned char>(c));
        expected.push_back(static_cast<unsigned char>(c >> 8));
    }
    EXPECT_EQ(ReadAll(m_path), expected);
    EXPECT_EQ(g_boxes, std::vector<std::wstring>{L"The log has been saved."});
}

TEST_F(LogExportTest, AnEmptyRingGivesTheMarkOrTheHeaderAlone)
{
    EXPECT_TRUE(SaveLogExport(ring, m_path.c_str(), TRUE));
    EXPECT_EQ(ReadAll(m_path), (std::vector<unsigned char>{0xFF, 0xFE}));
    EXPECT_TRUE(SaveLogExport(ring, m_path.c_str(), FALSE));
    EXPECT_EQ(ReadAll(m_path).size(), C_BasicLog_LogOut_RingBuffer::kLgzHeaderBytes);
    EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(LogExportTest, ADumpHoldsOneBlockPerPart)
{
    ring.Write(LOG_EMERG, L"abcdefgh");
    ring.Write(LOG_EMERG, L"ij");
    EXPECT_TRUE(SaveLogExport(ring, m_path.c_str(), FALSE));
    const std::vector<unsigned char> dump = ReadAll(m_path);
    ASSERT_GT(dump.size(), 32u + 12);
    EXPECT_EQ(dump[32], 0x81);
    EXPECT_EQ(dump[33], 0xFA);
    EXPECT_EQ(dump[40], 12);   // unpacked length of the older part: "efgh\r\n"
}

TEST_F(LogExportTest, AFileThatCannotBeCreatedShowsItsErrorNotTheSavedMessage)
{
    const std::wstring path = m_path + L"-missing-folder\\log.txt";
    EXPECT_FALSE(SaveLogExport(ring, path.c_str(), TRUE));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0], L"The log has been saved.");
    EXPECT_FALSE(g_boxes[0].empty());
}
