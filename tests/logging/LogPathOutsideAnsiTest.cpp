// Enciphered and zipped logs whose folder and file names the ANSI code page cannot spell, as
// users with other scripts in their profile or log folder set them.
#include "app/CKorvaZELApp.h"
#include "logging/CInfoZip.h"
#include "logging/C_BasicLog_LogOut_File.h"
#include "logging/LogFileTestSupport.h"
#include "logging/basic_log.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using kvtest::FileExists;
using kvtest::LogTempFolder;
using kvtest::ReadBytes;
using kvtest::RunCrpTool;
using kvtest::ScriptNames;
using kvtest::WriteBytes;

namespace {

std::string Utf16(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::set<std::wstring> NamesIn(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const CFindHandle search(::FindFirstFileW((folder + L"*").c_str(), &found));
    for (BOOL more = search.IsValid(); more; more = ::FindNextFileW(search, &found))
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.insert(found.cFileName);
    return names;
}

// The text of a ".CRP" file as kv_crp_tool deciphers it, without its byte-order mark; "?" and
// the tool's result when it does not.
std::wstring DecipheredByTool(const std::wstring& crp, const std::wstring& plain, const wchar_t* password = L"KVLOG")
{
    const int result = RunCrpTool({L"decrypt", password, crp, plain});
    if (result != KvCrp::kOk)
        return L"? kv_crp_tool gave " + std::to_wstring(result);
    const std::string bytes = ReadBytes(plain);
    ::DeleteFileW(plain.c_str());
    const size_t skip = bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + skip), (bytes.size() - skip) / 2);
}

// The messages of the log's lines, without their prefixes (which end with a tab).
std::vector<std::wstring> Messages(const std::wstring& text)
{
    std::vector<std::wstring> messages;
    for (size_t at = 0, end; (end = text.find(L"\r\n", at)) != std::wstring::npos; at = end + 2) {
        const std::wstring line = text.substr(at, end - at);
        messages.push_back(line.substr(line.rfind(L'\t') + 1));
    }
    return messages;
}

struct Case
{
    ScriptNames names;
    const wchar_t* extension;   // ".CRP" enciphered, ".ZIP" enciphered and packed
    bool delayed;
};

std::string CaseName(const Case& c)
{
    return std::string(c.names.script) + (c.extension[1] == L'C' ? "Crp" : "Zip") + (c.delayed ? "Delayed" : "Direct");
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << CaseName(c);
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const ScriptNames& names : kvtest::kNamesOutsideAnsi)
        for (const wchar_t* extension : {L".CRP", L".ZIP"})
            for (const bool delayed : {false, true})
                cases.push_back({names, extension, delayed});
    return cases;
}

// The log folder and the working folder (the Internet cache, as in a profile of that script)
// both carry the script's name.
class LogPathOutsideAnsiTest : public ::testing::TestWithParam<Case>
{
protected:
    LogPathOutsideAnsiTest()
        : m_folder(m_base.Path(GetParam().names.folder) + L"\\"),
          m_working(m_base.Path(L"INetCache ") + GetParam().names.folder + L"\\"),
          m_scratch(m_base.Path(L"scratch ") + GetParam().names.folder + L"\\")
    {
        for (const std::wstring* folder : {&m_folder, &m_working, &m_scratch})
            ::CreateDirectoryW(folder->c_str(), nullptr);
    }

    std::wstring Stored(const wchar_t* extension) const
    {
        return m_folder + GetParam().names.title + extension;
    }

    // One run of the module's logger, its settings in a UTF-16 overrides file.
    void LoggerRun(const std::wstring& logfile, const wchar_t* line) const
    {
        const std::wstring config = m_base.Path(L"overrides.cfg");
        WriteBytes(config, Utf16(L"\uFEFF[korvazel-overrides]\r\nlogging*logfile=" + logfile +
                                 L"\r\nlogging*logdelayed=" + (GetParam().delayed ? L"1" : L"0") + L"\r\n"));
        CKorvaZELApp app;
        app.AddFile(config.c_str(), FALSE);
        app.Init(L"", LOG_ERR, TRUE, 10485760, 20971520);
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"%s", line);
        app.Shutdown();
    }

    // The stored log's text through kv_crp_tool; a zip archive is unpacked first.
    std::wstring StoredText() const
    {
        std::wstring crp = Stored(L".CRP");
        if (std::wstring(GetParam().extension) == L".ZIP") {
            CInfoZip zip;
            EXPECT_TRUE(zip.Unzip(Stored(L".ZIP").c_str(), m_scratch.c_str()));
            crp = m_scratch + GetParam().names.title + L".CRP";
        }
        return DecipheredByTool(crp, m_scratch + L"plain.bin");
    }

    LogTempFolder m_base;
    const std::wstring m_folder, m_working, m_scratch;
    const ScopedSeam m_cache{C_BasicLog_LogOut_File::SetWorkingFolder, m_working.c_str()};
};

} // namespace

// Each run leaves only the stored file, where it was configured, and no plain text in the
// working folder; the second run goes on from the first.
TEST_P(LogPathOutsideAnsiTest, StoredWhereConfiguredAndContinued)
{
    const std::wstring stored = Stored(GetParam().extension);
    const std::set<std::wstring> expected = {std::wstring(GetParam().names.title) + GetParam().extension};
    for (const wchar_t* line : {L"first run", L"second run"}) {
        LoggerRun(stored, line);
        EXPECT_EQ(expected, NamesIn(m_folder)) << testing::PrintToString(std::wstring(line));
        EXPECT_EQ(std::set<std::wstring>(), NamesIn(m_working)) << testing::PrintToString(std::wstring(line));
    }
    const std::wstring text = StoredText();
    EXPECT_EQ((std::vector<std::wstring>{L"first run", L"second run"}), Messages(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LogPathOutsideAnsiTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

namespace {

class MovedLogTest : public ::testing::TestWithParam<ScriptNames>
{
};

std::string ScriptName(const testing::TestParamInfo<ScriptNames>& info)
{
    return info.param.script;
}

} // namespace

// A log enciphered under an ASCII path (with a password of ANSI letters beyond ASCII, stored as
// their ANSI bytes) and then moved into a folder of another script is read and continued there.
TEST_P(MovedLogTest, EncipheredUnderAnAsciiPathIsContinuedNotSetAside)
{
    LogTempFolder ascii, base;
    const wchar_t* const password = L"p\u00e4ss";
    const ScopedSeam cache(C_BasicLog_LogOut_File::SetWorkingFolder, base.Path(L"INetCache").c_str());
    ::CreateDirectoryW(base.Path(L"INetCache").c_str(), nullptr);
    { C_BasicLog_LogOut_File out(ascii.Path(L"app.CRP").c_str(), LOG_ERR, 0, 0, password); out.Write(LOG_ERR, L"before"); }
    const auto logs = kvtest::DecipheredLogs(ascii.Folder(), ascii.Path(L"plain.bin"), "p\xE4ss");
    ASSERT_EQ(1u, logs.count(L"app.CRP"));
    EXPECT_EQ(L"before\r\n", logs.at(L"app.CRP"));

    const std::wstring folder = base.Path(GetParam().folder) + L"\\";
    const std::wstring moved = folder + GetParam().title + L".CRP";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(::MoveFileW(ascii.Path(L"app.CRP").c_str(), moved.c_str()));
    { C_BasicLog_LogOut_File out(moved.c_str(), LOG_ERR, 0, 0, password); out.Write(LOG_ERR, L"after"); }
    EXPECT_EQ(std::set<std::wstring>{std::wstring(GetParam().title) + L".CRP"}, NamesIn(folder));
    EXPECT_EQ(L"before\r\nafter\r\n", DecipheredByTool(moved, folder + L"plain.bin", password));
}

INSTANTIATE_TEST_SUITE_P(Scripts, MovedLogTest, testing::ValuesIn(kvtest::kNamesOutsideAnsi), ScriptName);

// A stored log that does not decipher is set aside beside itself under its own name, and the
// new log is stored where it was configured.
TEST_P(MovedLogTest, UndecipherableLogIsSetAsideBesideItself)
{
    LogTempFolder base;
    const ScopedSeam cache(C_BasicLog_LogOut_File::SetWorkingFolder, base.Path(L"INetCache").c_str());
    ::CreateDirectoryW(base.Path(L"INetCache").c_str(), nullptr);
    const std::wstring folder = base.Path(GetParam().folder) + L"\\";
    const std::wstring stored = folder + GetParam().title + L".CRP";
    WriteBytes(stored, std::string(100, 'z'));
    { C_BasicLog_LogOut_File out(stored.c_str(), LOG_ERR, 0, 0); out.Write(LOG_ERR, L"fresh"); }
    const std::set<std::wstring> names = NamesIn(folder);
    ASSERT_EQ(2u, names.size());
    const std::wstring aside = *names.begin() == std::wstring(GetParam().title) + L".CRP" ? *names.rbegin() : *names.begin();
    EXPECT_EQ(0u, aside.find(std::wstring(GetParam().title) + L".unreadable-")) << testing::PrintToString(aside);
    EXPECT_EQ(std::string(100, 'z'), ReadBytes(folder + aside));
    const std::wstring text = DecipheredByTool(stored, folder + L"plain.bin");
    EXPECT_EQ(0u, text.find(L"LOG-ERR: stored log " + stored + L" could not be deciphered (result "))
        << testing::PrintToString(text);
    EXPECT_NE(std::wstring::npos, text.find(L"), kept as " + folder + aside + L"\r\n")) << testing::PrintToString(text);
    EXPECT_NE(std::wstring::npos, text.find(L"\r\nfresh\r\n"));
}
