// Values of held secrets in logged messages: masked wherever they stand, in every line of a
// message, short and long messages alike, for as long as someone holds them; and under writers
// and holders on several threads at once.
#include "logging/C_BasicLog_Secret.h"
#include "logging/C_BasicLog_Secrets.h"
#include "logging/C_BasicLog_Scope.h"
#include "RecordingOutput.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogSecrets : public LogFixture
{
};

struct MaskCase
{
    std::vector<const wchar_t*> held;
    std::wstring message;
    std::vector<std::wstring> lines;
};

TEST_F(LogSecrets, HeldValuesAreMaskedWhereverTheyStand)
{
    const std::wstring longText(3000, L'x');
    const MaskCase cases[] = {
        {{L"tok-123"}, L"answer: auth_token=tok-123&x", {L"answer: auth_token=*******&x"}},
        {{L"tok-123"}, L"msg=\"Invalid: tok-123tok-123\"", {L"msg=\"Invalid: **************\""}},
        {{L"tok-123", L"frob-9"}, L"frob-9 for tok-123\nsecond tok-123", {L"****** for *******", L"second *******"}},
        // A long message is formatted again under the lock: masked there as well.
        {{L"tok-123"}, longText + L"tok-123", {longText + L"*******"}},
        // Too short to be told from ordinary words: left to masking by name.
        {{L"abc"}, L"abc abcd", {L"abc abcd"}},
        {{}, L"tok-123", {L"tok-123"}},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        std::vector<std::unique_ptr<C_BasicLog_Secret>> holders;
        for (const wchar_t* value : c.held) {
            holders.emplace_back(new C_BasicLog_Secret);
            holders.back()->Set(value);
        }
        out.lines.clear();
        BasicLog_Write(&log, LOG_ERR, L"%s", c.message.c_str());
        std::vector<std::wstring> expected;
        for (const std::wstring& line : c.lines)
            expected.push_back(L"\t" + line);   // behind the prefix: one tab at depth 0
        EXPECT_EQ(out.Texts(), expected);
    }
    out.lines.clear();
    BasicLog_Write(&log, LOG_ERR, L"%s", L"tok-123 frob-9");
    EXPECT_EQ(out.Texts(), std::vector<std::wstring>{L"\ttok-123 frob-9"});   // no one holds them now
}

TEST_F(LogSecrets, AValueAcrossTheCutOfALongSourceTextIsMasked)
{
    C_BasicLog_Secret secret;
    secret.Set(L"tok-123");
    g_pBasicLog = &log;
    const std::wstring header = L"LOG_WRITE[File: f, Line: 1]\n";
    const std::wstring message = std::wstring(kLogWritePiece - header.size() - 3, L'x') + L"tok-123";
    BasicLog_WriteSource(L"f", 1, message.c_str());
    g_pBasicLog = nullptr;
    std::wstring all;
    for (const std::wstring& line : out.Texts())
        all += line;
    EXPECT_EQ(all.find(L"tok"), std::wstring::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), L'*'), 7);
}

// Four characters of the value in a row, in any line: what a reader could take from a cut.
bool ShowsAPartOf(const std::vector<std::wstring>& lines, const std::wstring& value)
{
    for (const std::wstring& line : lines)
        for (size_t at = 0; at + 4 <= value.size(); ++at)
            if (line.find(value.substr(at, 4)) != std::wstring::npos)
                return true;
    return false;
}

// Wherever a message is cut (formatted beyond its buffer, a line beyond the room behind its
// prefix, a source text into pieces), a held value that the cut goes through is masked on both
// sides of it.
TEST_F(LogSecrets, AValueAcrossAnyCutIsMasked)
{
    const std::wstring value = L"Zq7-secret-Wx9y-0123";
    C_BasicLog_Secret secret;
    secret.Set(value.c_str());
    // The room behind the full prefix, from a line written with it.
    out.flags = BASICLOG_PREFIX_ALL;
    BasicLog_Write(&log, LOG_ERR, L"%s", L"x");
    const size_t prefixed = C_BasicLog_Log::kBufferChars - 1 - (out.lines.at(0).text.size() - 1);
    const std::wstring header = L"LOG_WRITE[File: f, Line: 1]\n";

    struct CutCase
    {
        const char* name;
        UINT flags;
        size_t cut;        // where the cut falls, counted in the message
        bool sourceForm;   // through LOG_WRITE's pieces
    };
    const CutCase cases[] = {
        {"a message longer than its buffer", 0, C_BasicLog_Log::kBufferChars - 1, false},
        {"a line longer than the room behind its prefix", BASICLOG_PREFIX_ALL, prefixed, false},
        {"a source text cut into pieces", 0, kLogWritePiece - header.size(), true},
        {"the second cut of a source text", BASICLOG_PREFIX_ALL, 2 * kLogWritePiece - header.size(), true},
    };
    for (const CutCase& c : cases) {
        for (const size_t before : {size_t{4}, size_t{9}, value.size() - 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << before << " characters before the cut");
            const std::wstring message = std::wstring(c.cut - before, L'.') + value + std::wstring(20, L'.');
            out.flags = c.flags;
            out.lines.clear();
            if (c.sourceForm) {
                g_pBasicLog = &log;
                BasicLog_WriteSource(L"f", 1, message.c_str());
                g_pBasicLog = nullptr;
            } else {
                BasicLog_Write(&log, LOG_ERR, L"%s", message.c_str());
            }
            ASSERT_FALSE(out.lines.empty());
            EXPECT_FALSE(ShowsAPartOf(out.Texts(), value));
            // Only the value's own characters became asterisks.
            size_t masked = 0;
            for (const std::wstring& line : out.Texts())
                masked += static_cast<size_t>(std::count(line.begin(), line.end(), L'*'));
            EXPECT_LE(masked, value.size());
        }
    }
}

TEST_F(LogSecrets, AValueStaysMaskedWhileAnyHolderHoldsIt)
{
    auto logged = [this] {
        out.lines.clear();
        BasicLog_Write(&log, LOG_ERR, L"%s", L"[shared-secret]");
        return out.lines.at(0).text;
    };
    C_BasicLog_Secret first;
    first.Set(L"shared-secret");
    {
        C_BasicLog_Secret second;
        second.Set(L"shared-secret");
        EXPECT_EQ(logged(), L"\t[*************]");
    }
    EXPECT_EQ(logged(), L"\t[*************]");
    first.Set(L"other-secret");   // replaced: the old value is free again
    EXPECT_EQ(logged(), L"\t[shared-secret]");
    first.Set(CString());
    EXPECT_FALSE(C_BasicLog_Secrets::Any());
}

TEST_F(LogSecrets, ScopeEntriesKeptForLaterAreMaskedToo)
{
    C_BasicLog_Secret secret;
    secret.Set(L"tok-123");
    out.level = LOG_ERR;
    {
        C_BasicLog_Scope scope(LOG_DEBUG, &log, L"entry %s", L"tok-123");
        scope.SetExit(LOG_ERR, L"exit %s", L"tok-123");
    }
    EXPECT_EQ(out.Texts(), (std::vector<std::wstring>{L"\tentry *******", L"\texit *******"}));
}

// Writers log a held value while other threads add and drop values of their own: the held value
// never shows, no line is lost or torn, and each thread's own value is masked while it holds it.
TEST(LogSecretsStress, WritersAndHoldersOnManyThreads)
{
    RecordingOutput sink(LOG_DEBUG4, 0);
    struct LockedOutput : C_BasicLog_LogOut {
        explicit LockedOutput(RecordingOutput& target) : target(target) {}
        BOOL IsDisabled() override { return FALSE; }
        void Write(int level, LPCWSTR line) override { target.Write(level, line); }   // under the log's lock
        DWORD GetMaxDepth() override { return 255; }
        int GetLevel() override { return LOG_DEBUG4; }
        void SetLevel(int) override {}
        UINT GetPrefixFlags() override { return 0; }
        RecordingOutput& target;
    } output(sink);
    C_BasicLog_Log log(&output);

    C_BasicLog_Secret held;
    held.Set(L"held-secret");
    constexpr int kThreads = 6, kRounds = 1500;
    std::atomic<int> leaks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::wstring own = L"own-secret-" + std::to_wstring(t);
            for (int i = 0; i < kRounds; ++i) {
                C_BasicLog_Secret mine;
                mine.Set(own.c_str());
                BasicLog_Write(&log, LOG_INFO, L"%d held-secret %s", t, own.c_str());
                if (i % 3 == 0)
                    BasicLog_Write(&log, LOG_INFO, L"%s", (std::wstring(1500, L'y') + L"held-secret").c_str());
                mine.Set(CString());
            }
        });
    for (auto& thread : threads)
        thread.join();

    size_t expected = kThreads * (kRounds + (kRounds + 2) / 3);
    ASSERT_EQ(sink.lines.size(), expected);
    for (const auto& line : sink.lines) {
        if (line.text.find(L"held-secret") != std::wstring::npos || line.text.find(L"own-secret") != std::wstring::npos)
            ++leaks;
    }
    EXPECT_EQ(leaks.load(), 0);
    held.Set(CString());
    EXPECT_FALSE(C_BasicLog_Secrets::Any());
}

} // namespace
