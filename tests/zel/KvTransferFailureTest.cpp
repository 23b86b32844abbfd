// What a transfer step throws becomes the operation's result through one helper.
#include "classlib/classlib.h"
#include "logging/basic_log.h"
#include "support/AllocationFailure.h"
#include "tests/logging/RecordingOutput.h"
#include "zel/KvTransferFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

// This failure code differs from E_FAIL, so a test can tell the operation's own result from the
// general one.
constexpr HRESULT kOwnResult = static_cast<HRESULT>(0x800C04C6);

// The recording log for the test's scope; the previous one comes back however the test ends.
class ScopedRecordingLog
{
public:
    // m_pPrevious reads g_pBasicLog in the initializer list, before the body overwrites it. In the
    // other order the destructor would put back a pointer to a dead log.
    ScopedRecordingLog() : m_log(&output), m_pPrevious(g_pBasicLog) { g_pBasicLog = &m_log; }
    ~ScopedRecordingLog() { g_pBasicLog = m_pPrevious; }
    ScopedRecordingLog(const ScopedRecordingLog&) = delete;
    ScopedRecordingLog& operator=(const ScopedRecordingLog&) = delete;

    bool Holds(const std::wstring& text) const
    {
        for (const std::wstring& line : output.Texts()) {
            if (line.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }

    // Must stay declared above m_log, which takes its address. Members are built in declaration
    // order and destroyed in reverse, so the output outlives the log that writes to it.
    RecordingOutput output;

private:
    C_BasicLog_Log m_log;
    C_BasicLog_Log* m_pPrevious;
};

struct ThrowCase {
    const char* what;
    std::function<void()> raise;
    HRESULT withOwnResult;   // with {kOwnResult, ...}
};

TEST(KvTransferCall, OnlyAWinINetFailureGivesTheOperationsOwnResult)
{
    const ThrowCase cases[] = {
        {"WinINet failure", [] { AfxThrowInternetException(1, ERROR_INTERNET_CANNOT_CONNECT); }, kOwnResult},
        {"memory exception", [] { AfxThrowMemoryException(); }, E_FAIL},
        {"file exception", [] { AfxThrowFileException(CFileException::diskFull); }, E_FAIL},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, E_FAIL},
        {"anything else", [] { throw 42; }, E_FAIL},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The S_OK is reached only if raise() returns, so a case that fails to throw shows up as a
        // wrong result instead of passing.
        EXPECT_EQ(KvTransferCall({kOwnResult, L"%s"}, [&]() -> HRESULT { c.raise(); return S_OK; }), c.withOwnResult);
        // Without options there is no own result to give, so even the WinINet failure ends as
        // E_FAIL.
        EXPECT_EQ(KvTransferCall([&]() -> HRESULT { c.raise(); return S_OK; }), E_FAIL);
    }
}

TEST(KvTransferCall, WithoutAThrowTheBodysResult)
{
    // S_FALSE shows that a success code other than S_OK comes through unchanged. The next check
    // shows that a failure the body returns, rather than throws, is not replaced by kOwnResult.
    EXPECT_EQ(KvTransferCall([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(KvTransferCall({kOwnResult, L"%s"}, [] { return E_ACCESSDENIED; }), E_ACCESSDENIED);
}

TEST(KvTransferCall, AWinINetFailureIsLoggedOnlyWhenTheOperationAsks)
{
    // The return type has to be spelled out: the body has no return statement, so it would be
    // deduced as void.
    const auto fail = []() -> HRESULT { AfxThrowInternetException(1, ERROR_INTERNET_CANNOT_CONNECT); };
    {
        ScopedRecordingLog log;
        KvTransferCall({kOwnResult, L"Upload: %s!"}, fail);
        // Only the text before and after %s is compared, so the test does not depend on what is
        // put in its place.
        EXPECT_TRUE(log.Holds(L"Upload: ")) << "the operation's own line";
        EXPECT_TRUE(log.Holds(L"!"));
    }
    {
        ScopedRecordingLog log;
        KvTransferCall({kOwnResult}, fail);
        EXPECT_FALSE(log.Holds(L"Upload: "));
        EXPECT_TRUE(log.output.lines.empty());
    }
}

// Without memory for the log line the answer is the same.
TEST(KvTransferCall, ALogLineThatCannotBeMadeLeavesTheAnswer)
{
    ScopedRecordingLog log;
    // Declared after the log, so the log is built before it and the failure scope ends first on
    // the way out.
    ScopedAllocationFailure fail;
    EXPECT_EQ(KvTransferCall({kOwnResult, L"%s", true},
                             []() -> HRESULT { AfxThrowInternetException(1, ERROR_INTERNET_CANNOT_CONNECT); }),
              kOwnResult);
    EXPECT_EQ(KvTransferCall({kOwnResult, L"%s", true}, []() -> HRESULT { throw 42; }), E_FAIL);
    // Proves that an allocation was really refused. Otherwise the two results above could pass
    // with the log line written normally.
    EXPECT_GT(fail.Failed(), 0);
}

} // namespace
