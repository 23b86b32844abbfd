// Outputs added, removed and freed on one thread while eight others write: no writer calls an
// output after it was freed, and no line is lost while the list changes.
#include "logging/CKvLogger.h"
#include "logging/C_LogOutByCallback.h"
#include "FakeLogHost.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cwchar>
#include <thread>
#include <vector>

namespace {

constexpr int kWriters = 8;

// Calls that reach an output after its destructor ran. Its memory is never given back, so such a
// call is seen here instead of landing in a block the heap has handed to someone else.
std::atomic<int> g_callsAfterFree{0};

class ShortLivedOutput : public C_BasicLog_LogOut
{
public:
    static constexpr unsigned kAlive = 0xA11FE, kFreed = 0xDEAD;

    ~ShortLivedOutput() override { m_state = kFreed; }

    static void* operator new(size_t bytes) { return ::operator new(bytes); }
    static void operator delete(void*) {}   // kept, see g_callsAfterFree

    BOOL IsDisabled() override { return Check(), FALSE; }
    void Write(int, LPCWSTR) override { Check(); }
    DWORD GetMaxDepth() override { return Check(), 255; }
    int GetLevel() override { return Check(), LOG_DEBUG; }
    void SetLevel(int) override { Check(); }
    UINT GetPrefixFlags() override { return Check(), BASICLOG_PREFIX_ALL; }

private:
    void Check() const
    {
        if (m_state != kAlive)
            ++g_callsAfterFree;
    }
    volatile unsigned m_state = kAlive;
};

// Counts the lines of each writer; written to under the log's lock only.
class CountingOutput : public C_BasicLog_LogOut
{
public:
    BOOL IsDisabled() override { return FALSE; }
    void Write(int, LPCWSTR line) override
    {
        const wchar_t* text = wcsrchr(line, L'\t');
        int writer = -1, index = -1;
        if (text && swscanf(text + 1, L"writer %d line %d", &writer, &index) == 2 &&
            writer >= 0 && writer < kWriters)
            ++counts[writer];
        else
            ++strays;
    }
    DWORD GetMaxDepth() override { return 255; }
    int GetLevel() override { return LOG_INFO; }
    void SetLevel(int) override {}

    int counts[kWriters] = {};
    int strays = 0;
};

} // namespace

TEST(OutputChangeStress, WritersNeverReachAFreedOutputAndLoseNoLine)
{
    g_callsAfterFree = 0;
    FakeLogHost host;   // its counts change under the log's lock or on the changing thread
    host.level = 1;     // errors only: one line in a thousand reaches it
    {
        CKvLogger logger;
        CountingOutput counter;
        logger.AddOutput(&counter);

        // The writers write until the list has changed kChanges times.
        constexpr int kChanges = 300;
        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        std::thread changer([&] {
            ShortLivedOutput kept;
            while (started.load() < kWriters)
                std::this_thread::yield();
            for (int change = 0; change < kChanges; ++change) {
                ASSERT_TRUE(C_LogOutByCallback::AttachToLogger(logger, &host));
                logger.SetExtraOutput(new ShortLivedOutput);
                logger.AddOutput(&kept);
                std::this_thread::yield();
                logger.RemoveOutput(&kept);
                C_LogOutByCallback::DetachFromLogger(logger);
                logger.SetExtraOutput(nullptr);
            }
            stop = true;
        });
        std::vector<int> written(kWriters, 0);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                ++started;
                int i = 0;
                for (; !stop.load(); ++i)
                    BasicLog_Write(&logger.GetLog(), i % 1000 ? LOG_INFO : LOG_ERR, L"writer %d line %d", w, i);
                written[w] = i;
            });
        for (auto& writer : writers)
            writer.join();
        changer.join();

        EXPECT_EQ(g_callsAfterFree.load(), 0);
        for (int w = 0; w < kWriters; ++w) {
            EXPECT_EQ(counter.counts[w], written[w]) << "writer " << w;
            EXPECT_GT(written[w], 0) << "writer " << w;
        }
        EXPECT_EQ(counter.strays, 0);
        logger.RemoveOutput(&counter);
    }
    EXPECT_EQ(host.references, 1u);
}
