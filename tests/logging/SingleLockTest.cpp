// The traced lock: its "*locking*" lines, their order and depth.
#include "RecordingOutput.h"
#include "classlib/CCriticalSection.h"

using Texts = std::vector<std::wstring>;

namespace {

// A synchronisation object whose answers the test chooses.
class FakeSync : public CSyncObject
{
public:
    BOOL Lock(DWORD timeout) override { lastTimeout = timeout; ++locks; return lockResult; }
    BOOL Unlock() override { ++unlocks; return unlockResult; }
    BOOL lockResult = TRUE;
    BOOL unlockResult = TRUE;
    DWORD lastTimeout = 0;
    int locks = 0, unlocks = 0;
};

std::wstring Obj(const void* object)
{
    return KvFormatting::ToString(L"(pObj=0x%08lx)", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(object)));
}

} // namespace

class SingleLockTest : public LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        g_pBasicLog = &log;
    }
};

TEST_F(SingleLockTest, InitialLockWritesFiveLinesInOrder)
{
    CCriticalSection section;
    {
        C_BasicLog_SingleLock lock(L"C:\\src\\logging\\KvLogger.cpp", 42, &section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
    }
    const std::wstring obj = Obj(&section);
    ASSERT_EQ(out.lines.size(), 5u);
    EXPECT_EQ(out.lines[0].text, L"\t*locking* CONSTRUCTING " + obj + L" file=KvLogger.cpp, 42");
    EXPECT_EQ(out.lines[1].text, L"\t\t*locking* REQUESTED " + obj + L" file=KvLogger.cpp, 42 (constructed KvLogger.cpp, 42)");
    EXPECT_EQ(out.lines[2].text, L"\t\t*locking* LOCKED " + obj + L" file=KvLogger.cpp, 42 (constructed KvLogger.cpp, 42)");
    const std::wstring unlocked = L"\t\t*locking* UNLOCKED " + obj + L" file=C_BasicLog_SingleLock.cpp, ";
    EXPECT_EQ(out.lines[3].text.substr(0, unlocked.size()), unlocked);
    const std::wstring constructed = L" (constructed KvLogger.cpp, 42)";
    ASSERT_GT(out.lines[3].text.size(), unlocked.size() + constructed.size());
    EXPECT_EQ(out.lines[3].text.substr(out.lines[3].text.size() - constructed.size()), constructed);
    EXPECT_EQ(out.lines[4].text, L"\t*locking* DESTRUCTED " + obj + L" file=KvLogger.cpp, 42");
    for (const auto& line : out.lines)
        EXPECT_EQ(line.level, LOG_DEBUG4);
    EXPECT_EQ(log.GetDepth(), 0u);
}

TEST_F(SingleLockTest, FailedLockAndExplicitUnlock)
{
    FakeSync sync;
    sync.lockResult = FALSE;
    {
        C_BasicLog_SingleLock lock(L"plain.cpp", 7, &sync, FALSE);
        EXPECT_EQ(out.lines.size(), 1u);
        EXPECT_FALSE(lock.Lock(L"dir/other.cpp", 9, 250));
        EXPECT_EQ(sync.lastTimeout, 250u);
        EXPECT_TRUE(lock.Unlock(L"other.cpp", 10));   // not held: nothing to do
        sync.lockResult = TRUE;
        EXPECT_TRUE(lock.Lock(L"other.cpp", 11, INFINITE));
        EXPECT_TRUE(lock.Unlock(L"other.cpp", 12));
    }
    EXPECT_EQ(sync.unlocks, 1);   // the destructor found it released
    const std::wstring obj = Obj(&sync);
    EXPECT_EQ(out.Texts(), (Texts{
        L"\t*locking* CONSTRUCTING " + obj + L" file=plain.cpp, 7",
        L"\t\t*locking* REQUESTED " + obj + L" file=other.cpp, 9 (constructed plain.cpp, 7)",
        L"\t\t*locking* FAILED " + obj + L" file=other.cpp, 9 (constructed plain.cpp, 7)",
        L"\t\t*locking* REQUESTED " + obj + L" file=other.cpp, 11 (constructed plain.cpp, 7)",
        L"\t\t*locking* LOCKED " + obj + L" file=other.cpp, 11 (constructed plain.cpp, 7)",
        L"\t\t*locking* UNLOCKED " + obj + L" file=other.cpp, 12 (constructed plain.cpp, 7)",
        L"\t*locking* DESTRUCTED " + obj + L" file=plain.cpp, 7"}));
}

TEST_F(SingleLockTest, UnlockThatFailsLeavesTheLockHeld)
{
    FakeSync sync;
    sync.unlockResult = FALSE;
    C_BasicLog_SingleLock lock(L"a.cpp", 1, &sync, TRUE);
    EXPECT_FALSE(lock.Unlock(L"a.cpp", 2));
    EXPECT_TRUE(lock.IsLocked());
    sync.unlockResult = TRUE;
}

TEST_F(SingleLockTest, WorksWithoutLogAndLocksForReal)
{
    g_pBasicLog = nullptr;
    CCriticalSection section;
    C_BasicLog_SingleLock lock(L"a.cpp", 1, &section, TRUE);
    HANDLE thread = ::CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* cs = static_cast<CCriticalSection*>(p);
        return ::TryEnterCriticalSection(&cs->m_sect) ? 1 : 0;
    }, &section, 0, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    EXPECT_EQ(code, 0u);   // another thread could not enter
    EXPECT_TRUE(lock.Unlock(L"a.cpp", 3));
    EXPECT_TRUE(out.lines.empty());
}
