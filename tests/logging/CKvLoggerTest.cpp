#include <gtest/gtest.h>

#include "RecordingOutput.h"
#include "app/CKorvaZELApp.h"
#include "logging/CKvLogger.h"
#include "logging/C_BasicLog_LogOut_File_Delayed.h"
#include "logging/C_BasicLog_Secret.h"
#include "logging/LogFileTestSupport.h"
#include "logging/PasswordFileCipher.h"
#include "support/ScopedSeam.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr DWORD kMinSize = 10485760;
constexpr DWORD kMaxSize = 20971520;

// The module's application object with its settings in an overrides file of its own.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        m_file = std::wstring(temp) + L"kvlogger-" + std::to_wstring(::GetCurrentProcessId()) + L".cfg";
    }
    void TearDown() override { ::DeleteFileW(m_file.c_str()); }

    // Lines of section "logging" for the overrides, e.g. "ringbufsize=100".
    std::unique_ptr<CKorvaZELApp> MakeApp(const std::vector<std::string>& settings)
    {
        std::string text = "[korvazel-overrides]\r\n";
        for (const std::string& setting : settings)
            text += "logging*" + setting + "\r\n";
        HANDLE file = ::CreateFileW(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        ::CloseHandle(file);
        auto app = std::make_unique<CKorvaZELApp>();
        app->AddFile(m_file.c_str(), FALSE);
        return app;
    }

    static void Init(CKvLogger& logger) { logger.Init(L"", LOG_ERR, TRUE, kMinSize, kMaxSize); }

    static void Fill(DWORD units)
    {
        // Each line is stored with CR LF.
        const std::wstring text(units - 2, L'x');
        BasicLog_Write(g_pBasicLog, LOG_EMERG, L"%s", text.c_str());
    }

    std::wstring m_file;
};

TEST_F(LoggerTest, ConstructionMakesTheRingTheLog)
{
    CKvLogger logger;
    EXPECT_EQ(g_pBasicLog, &logger.GetLog());
    EXPECT_EQ(logger.GetRingBuffer().GetCapacity(), 1048576u);
    EXPECT_EQ(logger.GetRingBuffer().GetLevel(), LOG_DEBUG3);
    EXPECT_FALSE(logger.IsStarted());
    BasicLog_Write(g_pBasicLog, LOG_DEBUG3, L"early");
    BasicLog_Write(g_pBasicLog, LOG_DEBUG4, L"too detailed");
    EXPECT_GT(logger.GetRingBuffer().GetFill(), 0u);
    const DWORD fill = logger.GetRingBuffer().GetFill();
    BasicLog_Write(g_pBasicLog, LOG_DEBUG4, L"too detailed");
    EXPECT_EQ(logger.GetRingBuffer().GetFill(), fill);
}

TEST_F(LoggerTest, InitWithoutSettingsUsesTheDefaults)
{
    auto app = MakeApp({});
    Init(*app);
    EXPECT_TRUE(app->IsStarted());
    EXPECT_EQ(app->GetInstanceCount(), 1);
    EXPECT_EQ(app->GetRingBuffer().GetCapacity(), 1048576u);
    EXPECT_EQ(app->GetRingBuffer().GetLevel(), LOG_EMERG);
    EXPECT_EQ(app->GetMagicWord(), L"log");
    EXPECT_EQ(app->GetFileOutput(), nullptr);
    app->Shutdown();
}

TEST_F(LoggerTest, RingSettingsApplyWhileTheRingHasNotWrapped)
{
    {
        auto app = MakeApp({"ringbufsize=100", "ringbufloglevel=6", "hook_magic=xyz"});
        Fill(500);
        const DWORD held = app->GetRingBuffer().GetFill();
        ASSERT_GE(held, 500u);
        Init(*app);
        EXPECT_EQ(app->GetRingBuffer().GetCapacity(), held);   // never below what it holds
        EXPECT_EQ(app->GetRingBuffer().GetLevel(), LOG_INFO);
        EXPECT_EQ(app->GetMagicWord(), L"xyz");
        app->Shutdown();
    }
    {
        auto app = MakeApp({"ringbufsize=200000"});
        Init(*app);
        EXPECT_EQ(app->GetRingBuffer().GetCapacity(), 200000u);
        app->Shutdown();
    }
    {
        auto app = MakeApp({"ringbufsize=2000000"});
        for (int i = 0; i < 40; ++i)
            Fill(30000);
        ASSERT_TRUE(app->GetRingBuffer().HasWrapped());
        Init(*app);
        EXPECT_EQ(app->GetRingBuffer().GetCapacity(), 1048576u);
        app->Shutdown();
    }
}

TEST_F(LoggerTest, RingSizesOutOfRangeAreHeldToItAndLogged)
{
    struct Case { const char* value; DWORD capacity; };
    const Case cases[] = {
        {"-5", CKvLogger::kMinRingChars}, {"0", CKvLogger::kMinRingChars},
        {"2000000000", CKvLogger::kMaxRingChars}, {"99999999999", CKvLogger::kMaxRingChars},
    };
    for (const Case& c : cases) {
        RecordingOutput out;
        auto app = MakeApp({std::string("ringbufsize=") + c.value});
        app->AddOutput(&out);
        Init(*app);
        EXPECT_EQ(app->GetRingBuffer().GetCapacity(), std::max(c.capacity, app->GetRingBuffer().GetFill()))
            << c.value;
        const std::vector<std::wstring> texts = out.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::wstring& line) {
            return line.find(L"ringbufsize") != std::wstring::npos && line.find(L"out of range") != std::wstring::npos;
        })) << c.value;
        app->RemoveOutput(&out);
        app->Shutdown();
    }
}

TEST_F(LoggerTest, LogFileSettingsChooseTheDirectOrDelayedOutput)
{
    kvtest::LogTempFolder dir;
    const std::string path = dir.Narrow(L"korvazel.log");
    for (const bool delayed : {false, true}) {
        ::DeleteFileW(dir.Path(L"korvazel.log").c_str());
        auto app = MakeApp({"logfile=" + path, std::string("logdelayed=") + (delayed ? "1" : "0"), "loglevel=7"});
        Init(*app);
        ASSERT_NE(app->GetFileOutput(), nullptr);
        EXPECT_EQ(delayed, dynamic_cast<C_BasicLog_LogOut_File_Delayed*>(app->GetFileOutput()) != nullptr);
        EXPECT_EQ(7, app->GetFileOutput()->GetLevel());
        BasicLog_Write(g_pBasicLog, LOG_DEBUG, L"to the file %d", static_cast<int>(delayed));
        app->Shutdown();
        EXPECT_EQ(app->GetFileOutput(), nullptr);
        const std::string text = kvtest::ReadBytes(dir.Path(L"korvazel.log"));
        const std::wstring wide(reinterpret_cast<const wchar_t*>(text.data()), text.size() / 2);
        EXPECT_NE(std::wstring::npos, wide.find(delayed ? L"to the file 1\r\n" : L"to the file 0\r\n")) << delayed;
    }
}

// A secret the process holds is masked in the log file at the default level, written at once
// or delayed, as in the ring.
TEST_F(LoggerTest, HeldSecretsAreMaskedInTheLogFileAtTheDefaultLevel)
{
    kvtest::LogTempFolder dir;
    const std::string path = dir.Narrow(L"secrets.log");
    C_BasicLog_Secret token;
    token.Set(L"token-in-free-text");
    for (const bool delayed : {false, true}) {
        ::DeleteFileW(dir.Path(L"secrets.log").c_str());
        auto app = MakeApp({"logfile=" + path, std::string("logdelayed=") + (delayed ? "1" : "0")});
        Init(*app);
        ASSERT_NE(app->GetFileOutput(), nullptr);
        EXPECT_EQ(LOG_ERR, app->GetFileOutput()->GetLevel());
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"Bad request: auth_token=%s (%d)", L"token-in-free-text",
                       static_cast<int>(delayed));
        app->Shutdown();
        const std::string text = kvtest::ReadBytes(dir.Path(L"secrets.log"));
        const std::wstring wide(reinterpret_cast<const wchar_t*>(text.data()), text.size() / 2);
        EXPECT_EQ(std::wstring::npos, wide.find(L"token-in-free-text")) << delayed;
        EXPECT_NE(std::wstring::npos, wide.find(L"Bad request: auth_token=****************** (" +
                                                std::to_wstring(delayed) + L")"))
            << delayed;
    }
}

// A password the file cipher cannot take (over 128 bytes) gives way to the default one.
TEST_F(LoggerTest, EncipheredLogUsesThePasswordSetting)
{
    struct Case { std::string setting, used; };
    for (const Case& c : {Case{"OTHER", "OTHER"}, Case{std::string(129, 'P'), "KVLOG"}}) {
        kvtest::LogTempFolder dir;
        {
            const ScopedSeam working(C_BasicLog_LogOut_File::SetWorkingFolder, dir.Folder().c_str());
            auto app = MakeApp({"logfile=" + dir.Narrow(L"app.CRP"), "logpassword=" + c.setting});
            Init(*app);
            BasicLog_Write(g_pBasicLog, LOG_ERR, L"secret line");
            app->Shutdown();
        }
        const auto logs = kvtest::DecipheredLogs(dir.Folder(), dir.Path(L"plain.bin"), c.used.c_str());
        ASSERT_EQ(1u, logs.size()) << c.used;   // enciphered, not left as plain text
        EXPECT_NE(std::wstring::npos, logs.at(L"app.CRP").find(L"secret line\r\n")) << c.used;
    }
}

TEST_F(LoggerTest, LoggingStopsWhenShutdownMatchesEveryInit)
{
    RecordingOutput out;
    auto app = MakeApp({});
    app->AddOutput(&out);
    Init(*app);
    Init(*app);
    EXPECT_EQ(app->GetInstanceCount(), 2);
    app->Shutdown();
    EXPECT_TRUE(app->IsStarted());
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"still logging");
    app->Shutdown();
    EXPECT_FALSE(app->IsStarted());
    EXPECT_EQ(app->GetLog().GetOutput(), nullptr);
    const size_t lines = out.lines.size();
    BasicLog_Write(g_pBasicLog, LOG_EMERG, L"dropped");
    EXPECT_EQ(out.lines.size(), lines);
    app->Shutdown();
    EXPECT_EQ(app->GetInstanceCount(), 0);
    EXPECT_FALSE(app->IsStarted());
    app->RemoveOutput(&out);
}

TEST_F(LoggerTest, UnmatchedInitIsReportedWhenTheLoggerGoes)
{
    RecordingOutput out;   // outlives the logger
    {
        auto app = MakeApp({});
        app->AddOutput(&out);
        Init(*app);
        Init(*app);
        app->Shutdown();
    }
    const std::vector<std::wstring> texts = out.Texts();
    const auto report = std::find_if(texts.begin(), texts.end(), [](const std::wstring& line) {
        return line.find(L"APPL-ERR: There are 1 open object instances when freeing the DLL") != std::wstring::npos;
    });
    ASSERT_NE(report, texts.end());
    EXPECT_NE(report->find(L"LOG_ERR"), std::wstring::npos);
    EXPECT_EQ(g_pBasicLog, nullptr);
}

// Counts its own deletion.
class OwnedOutput : public RecordingOutput {
public:
    explicit OwnedOutput(int* deleted) : m_deleted(deleted) {}
    ~OwnedOutput() override { ++*m_deleted; }
private:
    int* m_deleted;
};

TEST_F(LoggerTest, TheExtraOutputIsOwned)
{
    int deleted = 0;
    {
        CKvLogger logger;
        auto* first = new OwnedOutput(&deleted);
        logger.SetExtraOutput(first);
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"to the first");
        EXPECT_EQ(first->lines.size(), 1u);
        auto* second = new OwnedOutput(&deleted);
        logger.SetExtraOutput(second);
        EXPECT_EQ(deleted, 1);
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"to the second");
        EXPECT_EQ(second->lines.size(), 1u);
    }
    EXPECT_EQ(deleted, 2);
}

} // namespace

namespace {

// Settings from a table, and the words registered, without an application object.
class TableSettings : public IKvSettingsReader
{
public:
    CString ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) override
    {
        asked.push_back(std::wstring(section) + L"/" + key);
        const auto found = values.find(key);
        return found != values.end() ? CString(found->second.c_str()) : CString(defaultValue);
    }
    int ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) override
    {
        const CString text = ReadString(section, key, L"");
        return text.IsEmpty() ? defaultValue : _wtoi(text);
    }
    std::map<std::wstring, std::wstring> values;
    std::vector<std::wstring> asked;
};

class RecordedWords : public IKvMagicWords
{
public:
    void AddMagic(LPCWSTR word, KvMagicCallback) override { events.push_back(L"+" + std::wstring(word)); }
    void RemoveMagic(LPCWSTR word) override { events.push_back(L"-" + std::wstring(word)); }
    std::vector<std::wstring> events;
};

} // namespace

TEST(LoggerSettingsTest, ReadsTheReaderItIsGivenAndRegistersItsWordWithTheHookGiven)
{
    TableSettings settings;
    settings.values = {{L"ringbufloglevel", L"6"}, {L"hook_magic", L"abc"}, {L"ringbufsize", L"200000"}};
    RecordedWords words;
    {
        CKvLogger logger(&settings, &words);
        logger.Init(L"", LOG_ERR, TRUE, kMinSize, kMaxSize);
        EXPECT_EQ(logger.GetRingBuffer().GetLevel(), LOG_INFO);
        EXPECT_EQ(logger.GetRingBuffer().GetCapacity(), 200000u);
        EXPECT_EQ(logger.GetMagicWord(), L"abc");
        EXPECT_EQ(words.events, std::vector<std::wstring>{L"+abc"});
        // A line at the ring's new level is kept at once.
        const DWORD fill = logger.GetRingBuffer().GetFill();
        BasicLog_Write(g_pBasicLog, LOG_INFO, L"kept");
        EXPECT_GT(logger.GetRingBuffer().GetFill(), fill);
        logger.Shutdown();
    }
    EXPECT_EQ(words.events, (std::vector<std::wstring>{L"+abc", L"-abc"}));
    for (const std::wstring& asked : settings.asked)
        EXPECT_EQ(asked.rfind(L"logging/", 0), 0u) << asked;
    EXPECT_FALSE(settings.asked.empty());
}
