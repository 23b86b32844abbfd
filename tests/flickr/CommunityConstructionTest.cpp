// Construction of the community object against its host: configuration files, language id,
// the localisation resource library for the host's language, and the host log output.
#include "CommunityFixture.h"

#include "res/resource.h"

#include <algorithm>

namespace {

using CommunityConstruction = CommunityFixture;

// A copy of one of the built resource libraries beside the test program, under a name that only
// the test's own language codes match; removed afterwards. A mapped file cannot be removed, so
// the libraries that the module loaded meanwhile (Note) are freed first.
class ResourceLibraryCopy
{
public:
    // The code ends the file name: QB gives korvazel_, a unique part, then -QB.dll. The resource
    // handle is remembered here, so the copy has to be made before the object that may replace it.
    ResourceLibraryCopy(const wchar_t* source, const std::wstring& code)
        : m_name(L"korvazel_" + kvtest::UniqueName(L"t") + L"-" + code + L".dll"),
          m_path(kvtest::BesideTestProgram(m_name.c_str())), m_before(AfxGetResourceHandle())
    {
        // Overwrites a file of the same name. The outcome is only kept, because the fatal gtest
        // assertions cannot be used in a constructor; each test asserts Copied itself.
        m_copied = ::CopyFileW(kvtest::BesideTestProgram(source).c_str(), m_path.c_str(), FALSE) != FALSE;
    }
    ~ResourceLibraryCopy()
    {
        // Put back first, so that the module's resource handle does not point to a library that
        // the loop below has just freed.
        AfxSetResourceHandle(m_before);
        for (HINSTANCE library : m_loaded)
            ::FreeLibrary(library);
        ::DeleteFileW(m_path.c_str());
    }

    // Call after each object made while the copy exists.
    void Note()
    {
        // The earlier handle was not loaded for this test and must not be freed here. A library
        // seen before is not entered twice, so the destructor frees each handle once.
        const HINSTANCE current = AfxGetResourceHandle();
        if (current != m_before && std::find(m_loaded.begin(), m_loaded.end(), current) == m_loaded.end())
            m_loaded.push_back(current);
    }
    // A second owner would free the same libraries again and delete the file while the first still
    // needs it.
    ResourceLibraryCopy(const ResourceLibraryCopy&) = delete;
    ResourceLibraryCopy& operator=(const ResourceLibraryCopy&) = delete;

    bool Copied() const { return m_copied; }
    const std::wstring& Name() const { return m_name; }

private:
    // Declared ahead of m_path, which is built from it; members are initialised in the order of
    // declaration.
    std::wstring m_name;
    std::wstring m_path;
    HINSTANCE m_before;
    std::vector<HINSTANCE> m_loaded;
    bool m_copied = false;
};

// The progress text of the module's current resource library: tells the libraries apart.
CString ProgressFormat()
{
    // LoadString reads from the current resource handle, so the English library gives "Uploading:
    // %s" and the German one "Hochladen: %s".
    CString text;
    text.LoadString(IDS_UPLOAD_PROGRESS);
    return text;
}

TEST_F(CommunityConstruction, HostsConfigurationFilesGoToTheFrontLastFirst)
{
    const std::wstring first = folder.Write(L"first.cfg", "[x]\r\n");
    const std::wstring second = folder.Write(L"second.cfg", "[x]\r\n");
    // The application object may list files already, so the tests count from here instead of from
    // zero.
    const int before = app.GetFileCount();
    // Each path is put at the front in turn, which reverses the list: the missing file ends at
    // index 0, second.cfg at 1 and first.cfg at 2. A file that does not exist is listed all the
    // same.
    host.configFiles = {first, second, folder.File(L"missing.cfg")};
    CommunityRef object(Create(&host));

    ASSERT_EQ(app.GetFileCount(), before + 3);
    EXPECT_EQ(app.GetFilePath(0), CString(folder.File(L"missing.cfg").c_str()));
    EXPECT_FALSE(app.GetFileExists(0));
    EXPECT_EQ(app.GetFilePath(1), CString(second.c_str()));
    EXPECT_EQ(app.GetFilePath(2), CString(first.c_str()));
    EXPECT_TRUE(app.GetFileExists(2));

    // Ten entries of 260 bytes were offered.
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked[0].key, KV_HOSTVALUE_CONFIGFILES);
    EXPECT_EQ(host.asked[0].offered, 10u);
    EXPECT_EQ(host.asked[0].entrySize, 260u);
    // And the list was logged once they were in.
    EXPECT_TRUE(Logged(L"Setting modifying ini files"));
    EXPECT_TRUE(Logged(L"YES -> " + second));
    EXPECT_TRUE(Logged(L"no  -> " + folder.File(L"missing.cfg")));
}

TEST_F(CommunityConstruction, ConfigurationFilesFromTheHostOverrideSettings)
{
    const std::wstring file = folder.Write(L"host.cfg", "[korvazel-overrides]\r\ncommunity*flickr_name=From the host\r\n");
    host.configFiles = {file};
    CommunityRef object(Create(&host));
    // Shows that the host is asked for its files early enough in construction for their settings
    // to apply to the object's own name.
    EXPECT_STREQ(object->GetName(), L"From the host");
}

TEST_F(CommunityConstruction, OddHostAnswersAddNoStrayFiles)
{
    const int before = app.GetFileCount();
    {
        // The one failure covers both questions: no file is added, and the language id stays 0.
        host.valuesResult = E_FAIL;
        CommunityRef object(Create(&host));
        EXPECT_EQ(app.GetFileCount(), before);
        EXPECT_EQ(object->GetLanguageId(), 0u);
    }
    {
        // A count beyond what was offered, and a path that fills its whole buffer unterminated.
        FakeCommunityHost odd;
        // More than the ten entries offered. Trusting this count would mean reading past the end
        // of the buffer.
        odd.claimedCount = 50;
        odd.configFiles = {std::wstring(200, L'a')};
        CommunityRef object(Create(&odd));
        ASSERT_EQ(app.GetFileCount(), before + 1);   // entries left empty give no path
        // An entry has 260 bytes, which is 130 wide characters. The path of 200 fills it without a
        // terminator, so the length must be taken from the entry and not from a search for the
        // zero.
        EXPECT_EQ(app.GetFilePath(0).GetLength(), 130);
    }
}

TEST_F(CommunityConstruction, LanguageIdFromTheHostUnlessForced)
{
    host.languageId = 0x0407;
    {
        CommunityRef object(Create(&host));
        EXPECT_EQ(object->GetLanguageId(), 0x0407u);
    }
    // Written in decimal, and read when the second object is made; it then wins over the 0x0407
    // that the host still offers.
    Configure({{"main*forcelangid", "1036"}});
    {
        CommunityRef object(Create(&host));
        EXPECT_EQ(object->GetLanguageId(), 1036u);
    }
}

TEST_F(CommunityConstruction, WithoutTheEnvironmentOnlyTheStartUpConfigurationCounts)
{
    host.offersEnvironment = false;
    // The host could name a library, but without the environment it must not even be asked; the
    // count of questions below stays 0.
    host.offersResourceName = true;
    host.resourceName = L"korvazel_res-EN.dll";
    const int before = app.GetFileCount();
    const HINSTANCE resources = AfxGetResourceHandle();
    CommunityRef object(Create(&host));

    EXPECT_TRUE(object->IsEnabled());
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(host.resourceNameQuestions, 0);
    EXPECT_EQ(app.GetFileCount(), before);
    EXPECT_EQ(AfxGetResourceHandle(), resources);
    EXPECT_EQ(object->GetLanguageId(), 0u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ResourceLanguageCandidates, FiveCharactersGiveThreeTriesOthersOne)
{
    // Five characters give the whole code, its first two and its last two, whatever stands between
    // them. A single d or D becomes DE, and other lengths, the empty code included, pass through
    // unchanged as the only try.
    const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
        {L"de-DE", {L"de-DE", L"de", L"DE"}},
        {L"pt_BR", {L"pt_BR", L"pt", L"BR"}},
        {L"d", {L"DE"}},
        {L"D", {L"DE"}},
        {L"fr", {L"fr"}},
        {L"EN", {L"EN"}},
        {L"", {L""}},
        {L"de-DEX", {L"de-DEX"}},
    };
    for (const auto& c : cases) {
        CStringArray candidates;
        CKvCommunityBase::GetResourceLanguageCandidates(CString(c.first), candidates);
        // Checked fatally, since the loop below indexes the candidates by the expected count.
        ASSERT_EQ(candidates.GetSize(), static_cast<INT_PTR>(c.second.size())) << c.first;
        for (size_t i = 0; i < c.second.size(); ++i)
            EXPECT_EQ(std::wstring(candidates[static_cast<INT_PTR>(i)]), c.second[i]) << c.first;
    }
}

TEST_F(CommunityConstruction, FiveCharacterCodeFindsTheLibraryOfItsLastTwoCharacters)
{
    // Declared before the object, so it is destroyed after it. The tries for qa-QB are qa-QB, qa
    // and QB, and only the last has a library.
    ResourceLibraryCopy english(L"korvazel_res-EN.dll", L"QB");
    ASSERT_TRUE(english.Copied());
    host.languageCode = L"qa-QB";
    CommunityRef object(Create(&host));
    english.Note();

    EXPECT_NE(AfxGetResourceHandle(), nullptr);
    EXPECT_EQ(ProgressFormat(), CString(L"Uploading: %s"));
    EXPECT_TRUE(Logged(L"LoadLibrary " + english.Name() + L" hNewRes=0x"));
    EXPECT_TRUE(object->IsEnabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommunityConstruction, EarlierTriesWin)
{
    // German text under the whole code and English under the language alone, so the progress text
    // tells which try was taken. For qc-QD both would match and the German one must win; for qc-XX
    // only qc is left.
    ResourceLibraryCopy whole(L"korvazel_res-DE.dll", L"qc-QD");
    ResourceLibraryCopy language(L"korvazel_res-EN.dll", L"qc");
    ASSERT_TRUE(whole.Copied() && language.Copied());
    {
        host.languageCode = L"qc-QD";
        CommunityRef object(Create(&host));
        whole.Note();
        EXPECT_EQ(ProgressFormat(), CString(L"Hochladen: %s"));
    }
    {
        host.languageCode = L"qc-XX";
        CommunityRef object(Create(&host));
        language.Note();
        EXPECT_EQ(ProgressFormat(), CString(L"Uploading: %s"));
    }
}

TEST_F(CommunityConstruction, NoLibraryForTheLanguageLoadsNothing)
{
    host.languageCode = L"qe-QF";
    const HINSTANCE resources = AfxGetResourceHandle();
    CommunityRef object(Create(&host));
    EXPECT_EQ(AfxGetResourceHandle(), resources);
    EXPECT_TRUE(object->IsEnabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommunityConstruction, AnEmptyResourceFileNameFromTheHostLoadsNothingUnlessConfigured)
{
    // A library for the host's language does exist, so the unchanged handle below shows that the
    // empty answer stopped the search by language, not that the search found nothing.
    ResourceLibraryCopy found(L"korvazel_res-EN.dll", L"qg");
    ASSERT_TRUE(found.Copied());
    host.languageCode = L"qg";
    host.offersResourceName = true;
    host.resourceName = L"";
    const HINSTANCE resources = AfxGetResourceHandle();
    {
        CommunityRef object(Create(&host));
        found.Note();
        EXPECT_EQ(host.resourceNameQuestions, 1);
        EXPECT_TRUE(Logged(L"ZEL_GetResourceFileName hres=0x00000000 fname="));
        EXPECT_EQ(AfxGetResourceHandle(), resources);
        EXPECT_TRUE(object->IsEnabled());
    }
    // A configured library name counts even though the host goes on answering with an empty one.
    Configure({{"main*localization", "korvazel_res-DE.dll"}});
    {
        CommunityRef object(Create(&host));
        EXPECT_EQ(ProgressFormat(), CString(L"Hochladen: %s"));
    }
}

TEST_F(CommunityConstruction, TheHostsResourceFileNameIsLoaded)
{
    host.offersResourceName = true;
    host.resourceName = L"korvazel_res-DE.dll";
    CommunityRef object(Create(&host));
    EXPECT_TRUE(Logged(L"fname=korvazel_res-DE.dll"));
    EXPECT_EQ(ProgressFormat(), CString(L"Hochladen: %s"));
}

TEST_F(CommunityConstruction, AMissingNamedLibraryShowsTheBoxOnceAndDisables)
{
    Configure({{"main*localization", "korvazel_missing-QH.dll"}});
    CommunityRef object(Create(&host));

    // The box has already appeared during construction. The two calls of IsEnabled below must both
    // give false without showing it again.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"test_flickr.exe can not load korvazel_missing-QH.dll");
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(object->IsEnabled());
    EXPECT_FALSE(object->IsEnabled());
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(CommunityConstruction, ALibraryNameWithAFolderIsRefused)
{
    Configure({{"main*localization", "..\\korvazel_res-EN.dll"}});
    CommunityRef object(Create(&host));
    // Refused in the same way as a library that cannot be loaded: one box, and the object is
    // disabled.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(object->IsEnabled());
}

// ---------------------------------------------------------------------------------------------

TEST_F(CommunityConstruction, OneHostLogOutputForTwoObjects)
{
    // Declared before the references, so that the host outlives the object that uses it.
    FakeCommunityHost second;
    CommunityRef first(Create(&host));
    CommunityRef other(Create(&second));

    BasicLog_Write(g_pBasicLog, LOG_ERR, L"probe one");
    EXPECT_EQ(host.CountLogged(L"probe one"), 1);
    EXPECT_EQ(second.CountLogged(L"probe one"), 0);

    // The first object to go takes the output with it.
    first.Reset();
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"probe two");
    EXPECT_EQ(host.CountLogged(L"probe two"), 0);
    EXPECT_EQ(second.CountLogged(L"probe two"), 0);
    EXPECT_EQ(host.references, 1u);

    // A later object makes a new one with its own host.
    FakeCommunityHost third;
    // The second object is still alive without an output, yet the new one belongs to the third
    // host, because the object made last created it.
    CommunityRef later(Create(&third));
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"probe three");
    EXPECT_EQ(third.CountLogged(L"probe three"), 1);
    EXPECT_EQ(second.CountLogged(L"probe three"), 0);
}

} // namespace
