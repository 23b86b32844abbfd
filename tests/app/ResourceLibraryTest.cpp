/*
 * Checks the German and English resource libraries beside the test program: their strings,
 * dialogs, bitmap, version and lack of code. The parameterised tests run once per language; those
 * that look up resources hold their own DataLibrary and pass its handle to LoadText,
 * DialogControls or LoadImageW, so it must outlive the lookup. StringUses pairs string ids with
 * the argument kinds against which Fits checks the placeholders, so a string is tested only once
 * it has an entry there. The last test holds both libraries at once and compares their texts.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "classlib/CFileException.h"
#include "classlib/ClasslibPrompts.h"
#include "classlib/FormatCheck.h"
#include "res/resource.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace {

using KvFormatting::ArgKinds;
using KvFormatting::Fits;
using KvFormatting::KindsOf;

using kvtest::BesideTestProgram;

// A localisation library loaded the way start-up loads it: as data.
class DataLibrary
{
public:
    // A failed load leaves a null handle, so the tests assert on get() before they look anything
    // up.
    explicit DataLibrary(const std::wstring& path)
        : m_module(::LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE)) {}
    ~DataLibrary() { if (m_module) ::FreeLibrary(m_module); }
    // One object owns the handle; a copy would free the same module a second time.
    DataLibrary(const DataLibrary&) = delete;
    DataLibrary& operator=(const DataLibrary&) = delete;
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
};

std::wstring LoadText(HMODULE module, UINT id)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer into the mapped resource instead of
    // copying. The text there need not end with a null, so the returned length bounds the copy. A
    // missing string and an empty one both come back empty.
    const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

struct Control {
    std::wstring windowClass;   // name, or "#<ordinal>" for the predefined classes
    DWORD style;
};

// Reads a sz_Or_Ord field of a dialog template and moves past it.
std::wstring ReadNameOrOrdinal(const WORD*& at)
{
    // A zero WORD is an absent field and takes one WORD. 0xFFFF announces an ordinal and takes
    // two, so 0xFFFF 0x0081 gives "#129". Anything else is text up to its null.
    if (*at == 0x0000) {
        ++at;
        return std::wstring();
    }
    if (*at == 0xFFFF) {
        const WORD ordinal = at[1];
        at += 2;
        return L"#" + std::to_wstring(ordinal);
    }
    const wchar_t* text = reinterpret_cast<const wchar_t*>(at);
    std::wstring name(text);
    // Steps over the terminating null too: "OK" takes three WORDs.
    at += name.size() + 1;
    return name;
}

// The controls of a DLGTEMPLATEEX by id.
std::map<int, Control> DialogControls(HMODULE module, UINT id)
{
    std::map<int, Control> controls;
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!info)
        return controls;
    const WORD* at = static_cast<const WORD*>(::LockResource(::LoadResource(module, info)));
    // Only the extended template starts with 1 and 0xFFFF. A plain one is laid out differently and
    // gives an empty map, as a missing dialog does, so the caller finds its controls missing.
    if (!at || at[0] != 1 || at[1] != 0xFFFF)
        return controls;
    // Offsets count WORDs: the help id and extended style fill 2 to 5, so the style takes 6 and 7.
    const DWORD style = *reinterpret_cast<const DWORD*>(at + 6);
    const WORD count = at[8];
    at += 13;                       // version, signature, help id, ex style, style, count, x y cx cy
    ReadNameOrOrdinal(at);          // menu
    ReadNameOrOrdinal(at);          // class
    ReadNameOrOrdinal(at);          // title
    // The font fields are present only with this style bit; skipping them wrongly would shift
    // everything read after them.
    if (style & DS_SETFONT) {
        at += 3;                    // point size, weight, italic + charset
        ReadNameOrOrdinal(at);      // typeface
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a DWORD boundary, while the texts before it end on any WORD: an
        // address ending in 6 moves up to 8, one ending in 8 stays.
        at = reinterpret_cast<const WORD*>((reinterpret_cast<ULONG_PTR>(at) + 3) & ~ULONG_PTR(3));
        const DWORD* fields = reinterpret_cast<const DWORD*>(at);
        // Fields 0 and 1 are the help id and extended style, 3 and 4 pack the four 16-bit
        // coordinates, and 5 is the id; the class follows after these six DWORDs.
        const DWORD controlStyle = fields[2];
        const int controlId = static_cast<int>(fields[5]);
        at = reinterpret_cast<const WORD*>(fields + 6);
        Control control{ReadNameOrOrdinal(at), controlStyle};
        ReadNameOrOrdinal(at);      // title
        // The WORD here is the size of the creation data in bytes. With 4 bytes the pointer moves
        // three WORDs, one for the size and two for the data.
        at += 1 + *at / sizeof(WORD);
        // Controls that share an id leave just the last one in the map.
        controls[controlId] = control;
    }
    return controls;
}

struct StringUse {
    UINT id;
    ArgKinds arguments;   // what the code that loads the string passes
};

const std::vector<StringUse>& StringUses()
{
    const ArgKinds none = KindsOf<>();
    const ArgKinds text = KindsOf<const wchar_t*>();
    const ArgKinds detail = KindsOf<const wchar_t*, DWORD, const wchar_t*, int>();
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The lambda may capture the locals by reference because it runs at once.
    static const std::vector<StringUse> uses = [&] {
        std::vector<StringUse> list = {
            {IDS_ZELEXCEPTION_DEFAULT, none},
            {IDS_APPLICATION_NAME, none},
            {IDS_XML_READ_FAILED, none},
            {IDS_NO_XML_COMPONENT, none},
            {IDS_SERVICE_ERROR, text},
            {IDS_ZELEXCEPTION_DETAIL, detail},
            {IDS_SAVELOG_FILTER, none},
            {IDS_SAVELOG_SAVED, none},
            {IDS_UPLOAD_PROGRESS, text},
            {IDS_UPLOAD_PROGRESS_DETAIL, KindsOf<const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*>()},
            {IDS_KVEXCEPTION_DEFAULT, none},
            {IDS_KVEXCEPTION_DETAIL, detail},
            {IDS_OFFLINE_MESSAGE, none},
            {IDS_USERDATA_SERVICE_EXTRA, none},
        };
        for (UINT id = IDS_USERDATA_SERVICE_FIRST; id <= IDS_USERDATA_SERVICE_LAST; ++id)
            list.push_back({id, none});
        // The class library's prompts.
        list.push_back({AFX_IDP_PARSE_UNSIGNED, none});
        list.push_back({AFX_IDP_NO_ERROR_MESSAGE, none});
        list.push_back({AFX_IDP_FILE_UNNAMED, none});
        // The string id is the first cause id plus the cause value, so this loop relies on both
        // being numbered without gaps and in the same order.
        for (UINT cause = CFileException::none; cause <= CFileException::endOfFile; ++cause)
            list.push_back({AFX_IDP_FILE_CAUSE_FIRST + cause, text});
        return list;
    }();
    return uses;
}

class LocalisationLibrary : public ::testing::TestWithParam<const wchar_t*> {
protected:
    std::wstring Path() const
    {
        return BesideTestProgram((std::wstring(L"korvazel_res-") + GetParam() + L".dll").c_str());
    }
};

TEST_P(LocalisationLibrary, HoldsEveryStringWithPlaceholdersThatFitTheirArguments)
{
    DataLibrary library(Path());
    ASSERT_NE(library.get(), nullptr) << "cannot load " << testing::PrintToString(Path());
    for (const StringUse& use : StringUses()) {
        const std::wstring text = LoadText(library.get(), use.id);
        EXPECT_FALSE(text.empty()) << "string " << use.id;
        EXPECT_TRUE(Fits(text.c_str(), use.arguments)) << "string " << use.id;
    }
    // The save-log filter is a class-library filter: pairs of description and pattern.
    const std::wstring filter = LoadText(library.get(), IDS_SAVELOG_FILTER);
    // Two pairs and the closing bar make five: description|*.lgz|description|*.log||.
    EXPECT_EQ(std::count(filter.begin(), filter.end(), L'|'), 5);
    EXPECT_NE(filter.find(L"|*.lgz|"), std::wstring::npos);
    // The pattern and its two bars are 7 characters, so this position means that the filter ends
    // with them.
    EXPECT_EQ(filter.rfind(L"*.log||"), filter.size() - 7);
}

TEST_P(LocalisationLibrary, HoldsTheDialogsWithTheirControls)
{
    DataLibrary library(Path());
    // Stops here because FindResourceW takes a null module as the test program itself and would
    // search there.
    ASSERT_NE(library.get(), nullptr);

    const std::map<int, Control> login = DialogControls(library.get(), IDD_LOGIN);
    for (int id : {IDC_LOGIN_BROWSER_FRAME, IDC_LOGIN_STATUS, IDC_LOGIN_SECURE_MARK, IDC_LOGIN_CHECK, IDCLOSE})
        EXPECT_EQ(login.count(id), 1u) << "login control " << id;
    // The low style bits hold a type number, not separate flags, so they are masked and compared
    // whole: BS_AUTOCHECKBOX is 3 and shares a bit with BS_CHECKBOX, 2.
    EXPECT_EQ(login.at(IDC_LOGIN_SECURE_MARK).style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
    EXPECT_EQ(login.at(IDC_LOGIN_CHECK).style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
    EXPECT_EQ(login.at(IDC_LOGIN_CHECK).style & WS_VISIBLE, 0u);
    EXPECT_EQ(login.at(IDCLOSE).style & WS_VISIBLE, 0u);

    const std::map<int, Control> settings = DialogControls(library.get(), IDD_INTERNET_SETTINGS);
    for (int id : {IDC_INET_BUFFERSIZE_SLIDER, IDC_INET_BUFFERSIZE_LABEL, IDC_INET_RETRIES,
                   IDC_INET_TIMEOUT, IDC_INET_CALLBACKTIMEOUT, IDOK, IDCANCEL})
        EXPECT_EQ(settings.count(id), 1u) << "settings control " << id;
    // Window class names ignore case, so the spelling in the template may differ.
    EXPECT_EQ(_wcsicmp(settings.at(IDC_INET_BUFFERSIZE_SLIDER).windowClass.c_str(), L"msctls_trackbar32"), 0);
    for (int id : {IDC_INET_RETRIES, IDC_INET_TIMEOUT, IDC_INET_CALLBACKTIMEOUT})
        EXPECT_EQ(settings.at(id).windowClass, L"#129") << "edit control " << id;   // 0x81: Edit
}

TEST_P(LocalisationLibrary, HoldsTheSecurePageBitmapAndAVersion)
{
    DataLibrary library(Path());
    ASSERT_NE(library.get(), nullptr);
    // Zero width and height without LR_DEFAULTSIZE keep the bitmap's own size, which the checks
    // below compare.
    HANDLE bitmap = ::LoadImageW(library.get(), MAKEINTRESOURCEW(IDB_SECURE_PAGE), IMAGE_BITMAP, 0, 0,
                                 LR_LOADMAP3DCOLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(::GetObjectW(bitmap, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 15);
    EXPECT_EQ(info.bmHeight, 20);
    ::DeleteObject(bitmap);

    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(Path().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(::GetFileVersionInfoW(Path().c_str(), 0, size, data.data()));
    struct Translation { WORD language; WORD codePage; }* translation = nullptr;
    UINT length = 0;
    // The pointers that VerQueryValueW returns lie inside data, which must stay alive and
    // unresized while they are used.
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &length));
    wchar_t query[64];
    // The string table is named by language and code page as eight hex digits: 0x0407 and 0x04B0
    // give 040704b0. The whole query is 39 characters, so it fits with its null.
    _snwprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation->language,
               translation->codePage);
    wchar_t* version = nullptr;
    ASSERT_TRUE(::VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&version), &length));
    EXPECT_STREQ(version, L"1.0.0.1");
}

TEST_P(LocalisationLibrary, IsOnlyResources)
{
    // Loaded as a library proper, its entry point would run; there is none to run.
    const std::wstring path = Path();
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<BYTE> image(::GetFileSize(file, nullptr));
    DWORD read = 0;
    ::ReadFile(file, image.data(), static_cast<DWORD>(image.size()), &read, nullptr);
    ::CloseHandle(file);
    // The image is the raw file, not a mapped module; e_lfanew is a file offset, so the headers
    // are found without loading the library.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
    // The fields below are read through the 64-bit header layout, which this value confirms.
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.AddressOfEntryPoint, 0u);
    EXPECT_EQ(nt->OptionalHeader.SizeOfCode, 0u);
    EXPECT_NE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, LocalisationLibrary, ::testing::Values(L"DE", L"EN"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             // gtest needs unique test names; every parameter not starting with D
                             // becomes EN, so a third language needs its own branch.
                             return info.param[0] == L'D' ? std::string("DE") : std::string("EN");
                         });

TEST(LocalisationLibraries, DifferInLanguage)
{
    DataLibrary german(BesideTestProgram(L"korvazel_res-DE.dll"));
    DataLibrary english(BesideTestProgram(L"korvazel_res-EN.dll"));
    ASSERT_TRUE(german.get() && english.get());
    EXPECT_NE(LoadText(german.get(), IDS_APPLICATION_NAME), LoadText(english.get(), IDS_APPLICATION_NAME));
    // The German texts keep their umlauts through the UTF-8 sources.
    EXPECT_NE(LoadText(german.get(), IDS_OFFLINE_MESSAGE).find(L"pr\u00fcfen"), std::wstring::npos);
}

} // namespace
