#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/CKorvaZELApp.h"
#include "logging/RecordingOutput.h"
#include "res/resource.h"

#include <algorithm>
#include <string>

namespace {

using kvtest::BoxRecorder;
using kvtest::TempFolder;

using kvtest::BesideTestProgram;

bool EndsWith(const std::wstring& line, const std::wstring& text)
{
    return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
}

// Lines carry the prefix that the outputs together ask for; the message is their end.
bool HasLine(const RecordingOutput& out, const std::wstring& text)
{
    const std::vector<std::wstring> texts = out.Texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& line) { return EndsWith(line, text); });
}

TEST(ApplicationObject, IsNotBuiltIntoTestPrograms)
{
    // The module's own theApp lives only in the plug-in.
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(KvGetApp(), nullptr);
    EXPECT_EQ(g_pBasicLog, nullptr);
}

class KorvaZELAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.AddOutput(&out);
        previousResources = AfxGetResourceHandle();
    }
    void TearDown() override
    {
        app.RemoveOutput(&out);
        AfxSetResourceHandle(previousResources);
    }

    CKorvaZELApp app;
    RecordingOutput out{LOG_DEBUG4, 0};
    HINSTANCE previousResources = nullptr;
};

TEST_F(KorvaZELAppTest, IsTheApplicationAndOwnsTheLog)
{
    EXPECT_EQ(KvGetApp(), &app);
    EXPECT_EQ(g_pBasicLog, &app.GetLog());
    EXPECT_EQ(app.GetModuleFolder(), CString(BesideTestProgram(L"").c_str()));
}

TEST_F(KorvaZELAppTest, LoadsResourceLibrariesFromItsOwnFolderOnly)
{
    BoxRecorder boxes;
    EXPECT_NE(app.LoadResourceLibrary(L"korvazel_res-DE.dll"), nullptr);
    const wchar_t* refused[] = {
        L"..\\bin\\korvazel_res-DE.dll", L"sub\\korvazel_res-DE.dll", L"./korvazel_res-DE.dll",
        L"C:korvazel_res-DE.dll", L"..", L"missing.dll", L"",
    };
    for (const wchar_t* name : refused)
        EXPECT_EQ(app.LoadResourceLibrary(name), nullptr) << testing::PrintToString(std::wstring(name));
    const std::wstring full = BesideTestProgram(L"korvazel_res-EN.dll");
    EXPECT_EQ(app.LoadResourceLibrary(full.c_str()), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(KorvaZELAppTest, MapsEachResourceLibraryOnceAndFreesThemAtExit)
{
    const HINSTANCE first = app.LoadResourceLibrary(L"korvazel_res-DE.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.LoadResourceLibrary(L"KORVAZEL_RES-de.dll"), first);
    app.SetResourceHandle(first);
    app.ExitInstance();
    EXPECT_EQ(AfxGetResourceHandle(), nullptr);
    // Unmapped: loading it again gives a fresh mapping that still reads.
    const HINSTANCE again = app.LoadResourceLibrary(L"korvazel_res-DE.dll");
    ASSERT_NE(again, nullptr);
    wchar_t text[64] = {};
    EXPECT_GT(::LoadStringW(again, IDS_APPLICATION_NAME, text, 64), 0);
}

TEST_F(KorvaZELAppTest, SetResourceHandleSwitchesTheTextsAndLogsTheLibrary)
{
    const HINSTANCE library = app.LoadResourceLibrary(L"korvazel_res-EN.dll");
    ASSERT_NE(library, nullptr);
    app.SetResourceHandle(library);
    EXPECT_EQ(AfxGetResourceHandle(), library);
    CString name;
    EXPECT_TRUE(name.LoadString(IDS_APPLICATION_NAME));
    EXPECT_EQ(name, L"Korva Flickr Upload");

    CString handleLine;
    handleLine.Format(L"SetResourceHandle hInstResource=0x%08lx",
                      static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(library)));
    EXPECT_TRUE(HasLine(out, std::wstring(handleLine)));
    EXPECT_TRUE(HasLine(out, L"Resource Name   : " + BesideTestProgram(L"korvazel_res-EN.dll")));
    EXPECT_TRUE(HasLine(out, L"Resource Version: 1.0.0.1"));
}

TEST_F(KorvaZELAppTest, MessageBoxesCarryTheApplicationName)
{
    BoxRecorder boxes;
    AfxMessageBox(L"no library", MB_OK);
    app.SetResourceHandle(app.LoadResourceLibrary(L"korvazel_res-DE.dll"));
    AfxMessageBox(L"with library", MB_YESNO);

    TempFolder folder;
    app.AddFile(folder.Write(L"a.cfg", "[korvazel-overrides]\r\nmain*applname_override=Override Title\r\n").c_str(), TRUE);
    AfxMessageBox(L"overridden", MB_OK | MB_ICONERROR);

    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].caption, L"");
    EXPECT_EQ(boxes.boxes[1].caption, L"Korva Flickr-Upload");
    EXPECT_EQ(boxes.boxes[1].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes.boxes[2].caption, L"Override Title");
    EXPECT_EQ(boxes.boxes[2].text, L"overridden");
    EXPECT_STREQ(app.m_pszAppName, L"Override Title");
}

TEST_F(KorvaZELAppTest, LogAppSettingsListsTheFilesWithTheirFlags)
{
    TempFolder folder;
    const std::wstring present = folder.Write(L"present.cfg", "");
    const std::wstring absent = folder.File(L"absent.cfg");
    app.AddFile(absent.c_str(), FALSE);
    app.AddFile(present.c_str(), FALSE);
    app.LogAppSettings();
    const std::vector<std::wstring> texts = out.Texts();
    const auto scope = std::find_if(texts.begin(), texts.end(), [](const std::wstring& t) {
        return t.find(L"Setting modifying ini files") != std::wstring::npos;
    });
    ASSERT_NE(scope, texts.end());
    ASSERT_GE(texts.end() - scope, 3);
    EXPECT_TRUE(EndsWith(scope[1], L"\t\tno  -> " + absent)) << testing::PrintToString(scope[1]);
    EXPECT_TRUE(EndsWith(scope[2], L"\t\tYES -> " + present)) << testing::PrintToString(scope[2]);
}

} // namespace
