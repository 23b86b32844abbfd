// The save-log dialog through the file dialog's seam: its settings, the extension following the
// filter, and what each choice writes.
#include "SaveLogFixture.h"
#include "logging/CKvLogger.h"
#include "logging/CMyFileDialog.h"
#include "logging/ShowSaveLogDialog.h"
#include "support/ScopedSeam.h"

namespace {

// A shorter file gives fewer bytes, so callers assert the size before they index.
std::vector<unsigned char> FirstBytes(const std::wstring& path, size_t count)
{
    std::vector<unsigned char> bytes = ReadAll(path);
    if (bytes.size() > count)
        bytes.resize(count);
    return bytes;
}

class SaveLogDialogTest : public SaveLogFixture
{
protected:
    // The base goes first, as it sets up the message box recorder and the texts. The line written
    // afterwards gives each save some content.
    void SetUp() override
    {
        SaveLogFixture::SetUp();
        BasicLog_Write(&m_logger.GetLog(), LOG_INFO, L"a line to save");
    }

    CKvLogger m_logger;
};

} // namespace

TEST_F(SaveLogDialogTest, TheDialogHasItsSettingsAndCancelWritesNothing)
{
    // The expectations inside the hook run only if the dialog is opened; without this count the
    // test would pass when it is not.
    int shown = 0;
    const ScopedSeam saveDialog(CFileDialog::SetModalHook, [&](CFileDialog& dialog) -> INT_PTR {
        ++shown;
        EXPECT_EQ(dialog.GetDefExt(), CString(L"lgz"));
        EXPECT_EQ(dialog.m_ofn.Flags, 0x88002u);
        EXPECT_EQ(dialog.GetInitialNameForTest(), CString((ProgramFolder() + L"korvazel").c_str()));
        EXPECT_EQ(dialog.GetFilterForTest(), CString(L"Compressed log (*.lgz)|*.lgz|Text log (*.log)|*.log||"));
        EXPECT_EQ(dialog.m_ofn.hwndOwner, nullptr);
        return IDCANCEL;
    });
    ShowSaveLogDialog();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaveLogDialogTest, TheExtensionFollowsTheFilter)
{
    CMyFileDialog dialog(FALSE, L"lgz", L"x", kSaveLogDialogFlags, L"a|*.lgz|b|*.log||");
    // Filters are numbered from 1, so 2 is the *.log entry. Going back to 1 shows that the
    // extension follows in both directions.
    dialog.ChooseFilterForTest(2);
    EXPECT_EQ(dialog.GetDefExt(), CString(L"log"));
    dialog.ChooseFilterForTest(1);
    EXPECT_EQ(dialog.GetDefExt(), CString(L"lgz"));
}

TEST_F(SaveLogDialogTest, TheTextFilterWritesTheMarkedTextThenTheSavedMessage)
{
    const std::wstring path = m_file + L".log";
    const ScopedSeam saveDialog(CFileDialog::SetModalHook, [&](CFileDialog& dialog) -> INT_PTR {
        dialog.ChooseFilterForTest(2);
        dialog.SetPathForTest(path.c_str());
        return IDOK;
    });
    ShowSaveLogDialog();
    // The file has a name of its own that TearDown does not delete, so it is read and removed
    // before an assertion can end the test.
    const std::vector<unsigned char> start = FirstBytes(path, 4);
    ::DeleteFileW(path.c_str());
    ASSERT_EQ(start.size(), 4u);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(start[0], 0xFF);
    EXPECT_EQ(start[1], 0xFE);
    EXPECT_EQ(start[2], '0');   // the first line's running number
    EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"The log has been saved."});
}

TEST_F(SaveLogDialogTest, TheFirstFilterWritesTheDump)
{
    // No filter is chosen, so the dialog's initial one decides the format.
    const ScopedSeam saveDialog(CFileDialog::SetModalHook, [&](CFileDialog& dialog) -> INT_PTR {
        dialog.SetPathForTest(m_file.c_str());
        return IDOK;
    });
    ShowSaveLogDialog();
    // 32 bytes of header and the 4 of the first block's magic. The header begins with 'K' as a
    // UTF-16 unit, hence the 0 after it.
    const std::vector<unsigned char> start = FirstBytes(m_file, 36);
    ASSERT_EQ(start.size(), 36u);
    EXPECT_EQ(start[0], 'K');
    EXPECT_EQ(start[1], 0);
    EXPECT_EQ(start[32], 0x81);   // the first block's magic
    EXPECT_EQ(Boxes().size(), 1u);
}
