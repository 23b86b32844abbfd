// The ring buffer: wrap-around, Enumerate oldest first, level, capacity and resizing.
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/basic_log.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Receives what Enumerate hands out, one entry per part in both vectors, so tests can check the
// split as well as the joined text.
struct Parts
{
    std::vector<std::wstring> texts;
    std::vector<DWORD> bytes;
    size_t stopAfter = 0;   // 0: never stop

    // The length arrives in bytes, not characters: 20 bytes become 10 characters. The part is
    // added before the stop test, so a stopAfter of 1 still stores one part and then returns
    // FALSE.
    static BOOL Collect(const wchar_t* part, DWORD bytes, void* context)
    {
        auto* self = static_cast<Parts*>(context);
        self->texts.emplace_back(part, bytes / sizeof(wchar_t));
        self->bytes.push_back(bytes);
        return self->stopAfter == 0 || self->texts.size() < self->stopAfter;
    }

    std::wstring Joined() const
    {
        std::wstring all;
        for (const auto& t : texts)
            all += t;
        return all;
    }
};

Parts Enumerated(const C_BasicLog_LogOut_RingBuffer& ring, size_t stopAfter = 0)
{
    Parts parts;
    parts.stopAfter = stopAfter;
    ring.Enumerate(&Parts::Collect, &parts);
    return parts;
}

} // namespace

TEST(RingBufferTest, FreshRing)
{
    C_BasicLog_LogOut_RingBuffer ring(10);
    EXPECT_EQ(ring.GetLevel(), LOG_DEBUG3);
    EXPECT_FALSE(ring.IsDisabled());
    EXPECT_EQ(ring.GetMaxDepth(), 255u);
    EXPECT_EQ(ring.GetPrefixFlags(), 15u);
    EXPECT_TRUE(Enumerated(ring).texts.empty());
    EXPECT_EQ(C_BasicLog_LogOut_RingBuffer().GetCapacity(), 1048576u);
}

TEST(RingBufferTest, FillsExactlyThenWraps)
{
    C_BasicLog_LogOut_RingBuffer ring(10);
    // Eight characters and CR LF make 10 units. The ring is exactly full, the write position is
    // back at 0, and the content is still one part.
    ring.Write(LOG_INFO, L"12345678");
    EXPECT_EQ(ring.GetFill(), 10u);
    EXPECT_EQ(ring.GetWritePos(), 0u);
    Parts parts = Enumerated(ring);
    EXPECT_EQ(parts.bytes, std::vector<DWORD>{20});
    EXPECT_EQ(parts.texts[0], L"12345678\r\n");

    // Four units overwrite "1234" at the start. The oldest text now begins at position 4, so
    // Enumerate gives positions 4 to 9 (12 bytes) and then 0 to 3 (8 bytes).
    ring.Write(LOG_INFO, L"ab");
    EXPECT_EQ(ring.GetWritePos(), 4u);
    parts = Enumerated(ring);
    EXPECT_EQ(parts.bytes, (std::vector<DWORD>{12, 8}));
    EXPECT_EQ(parts.texts, (std::vector<std::wstring>{L"5678\r\n", L"ab\r\n"}));

    // FALSE from the callback stops after the first part.
    EXPECT_EQ(Enumerated(ring, 1).texts.size(), 1u);
}

TEST(RingBufferTest, LevelDecidesWhatIsKept)
{
    C_BasicLog_LogOut_RingBuffer ring(100);
    ring.SetLevel(LOG_EMERG);
    ring.Write(LOG_ALERT, L"alert");
    ring.Write(LOG_EMERG, L"emerg");
    ring.Write(LOG_ALL_LINES, L"all");
    // A null line passes the level like any other and leaves just its CR LF.
    ring.Write(LOG_EMERG, nullptr);
    EXPECT_EQ(Enumerated(ring).Joined(), L"emerg\r\n\r\n");
    // A new level affects later writes only; what is already in the ring stays.
    ring.SetLevel(LOG_ALL_LINES);
    ring.Write(LOG_ALL_LINES, L"all");
    EXPECT_EQ(Enumerated(ring).Joined(), L"emerg\r\n\r\nall\r\n");
}

TEST(RingBufferTest, CapacityZeroKeepsNothing)
{
    C_BasicLog_LogOut_RingBuffer ring(0);
    ring.Write(LOG_EMERG, L"nowhere to go");
    EXPECT_EQ(ring.GetFill(), 0u);
    EXPECT_EQ(ring.GetWritePos(), 0u);
    EXPECT_TRUE(Enumerated(ring).texts.empty());
    // Fill and capacity are both 0 here, yet this does not count as wrapped, and so the Resize
    // below is still allowed.
    EXPECT_FALSE(ring.HasWrapped());
    EXPECT_TRUE(ring.Resize(8));
    ring.Write(LOG_EMERG, L"abc");
    EXPECT_EQ(Enumerated(ring).Joined(), L"abc\r\n");
}

TEST(RingBufferTest, ResizeOnlyBeforeWrapAndNeverBelowTheFill)
{
    C_BasicLog_LogOut_RingBuffer ring(100);
    ring.Write(LOG_INFO, L"0123456789");   // 12 units
    // A size below the fill is raised to the fill: the call succeeds, but the capacity becomes 12
    // and not 5.
    EXPECT_TRUE(ring.Resize(5));
    EXPECT_EQ(ring.GetCapacity(), 12u);
    EXPECT_TRUE(ring.HasWrapped());         // exactly full
    EXPECT_EQ(Enumerated(ring).Joined(), L"0123456789\r\n");
    // Once the ring is full, Resize refuses even to grow and leaves the capacity alone.
    EXPECT_FALSE(ring.Resize(200));
    EXPECT_EQ(ring.GetCapacity(), 12u);

    C_BasicLog_LogOut_RingBuffer grow(8);
    grow.Write(LOG_INFO, L"ab");
    EXPECT_TRUE(grow.Resize(16));
    // The 4 units already held plus 10 new ones make 14. They would have wrapped at the old
    // capacity of 8.
    grow.Write(LOG_INFO, L"cdefghij");
    EXPECT_EQ(grow.GetFill(), 14u);
    EXPECT_EQ(Enumerated(grow).Joined(), L"ab\r\ncdefghij\r\n");
}

TEST(RingBufferTest, EnumerateMatchesAModelOfTheLastUnits)
{
    // The fixed seed makes every run use the same rounds, so a reported round number can be
    // reproduced.
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        const DWORD capacity = random() % 40;
        C_BasicLog_LogOut_RingBuffer ring(capacity);
        std::wstring written;
        const int lines = random() % 12;
        for (int i = 0; i < lines; ++i) {
            // Lines of up to 49 characters against capacities of 0 to 39 include single lines
            // longer than the whole ring, of which only the end may remain.
            std::wstring line(random() % 50, L'\0');
            for (auto& c : line)
                c = static_cast<wchar_t>(L'a' + random() % 26);
            ring.Write(LOG_INFO, line.c_str());
            written += line + L"\r\n";
        }
        const size_t kept = std::min<size_t>(written.size(), capacity);
        const Parts parts = Enumerated(ring);
        ASSERT_EQ(parts.Joined(), written.substr(written.size() - kept)) << "round " << round;
        ASSERT_EQ(ring.GetFill(), kept);
        ASSERT_EQ(ring.GetWritePos(), capacity ? written.size() % capacity : 0u);
        // Two parts occur only when the ring is full and the write position is not 0. With
        // capacity 10, 14 written units give position 4 and two parts; 20 give position 0 and one
        // part.
        const size_t expectedParts = kept == 0 ? 0 : (kept == capacity && ring.GetWritePos() > 0 ? 2 : 1);
        ASSERT_EQ(parts.texts.size(), expectedParts) << "round " << round;
    }
}

TEST(RingBufferTest, LinesOfAnyLengthAndAlignment)
{
    wchar_t text[40];
    for (int skip = 0; skip < 4; ++skip) {
        for (int length = 0; length < 13; ++length) {
            // Refilling removes the terminator of the previous pass, which would otherwise end
            // this line too early. The characters after the new terminator make a read beyond it
            // show up as a larger fill.
            for (int i = 0; i < 40; ++i)
                text[i] = L'x';
            text[skip + length] = L'\0';
            // The longest line takes 14 units, so 64 keeps the fill from being capped by the
            // capacity.
            C_BasicLog_LogOut_RingBuffer ring(64);
            ring.Write(LOG_INFO, text + skip);
            ASSERT_EQ(ring.GetFill(), static_cast<DWORD>(length + 2)) << skip << "/" << length;
        }
    }
}
