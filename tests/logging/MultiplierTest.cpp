// The multiplier: combined answers over its list, routing, Add and Remove.
#include "RecordingOutput.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

// Checks an output that passes each line on to a list of other outputs and answers the log's
// questions for all of them together. The log asks the multiplier whether it is enabled, at which
// level and with which prefix before a line is written; the multiplier then applies each output's
// own level again. The tests go from the empty list through combined answers and removal to a
// whole path from log to ring buffer.
TEST(MultiplierTest, EmptyMultiplierWritesNothing)
{
    C_BasicLog_LogOut_Multiplier multiplier;
    EXPECT_TRUE(multiplier.IsDisabled());
    EXPECT_EQ(multiplier.GetLevel(), 0);
    EXPECT_EQ(multiplier.GetMaxDepth(), 0u);
    EXPECT_EQ(multiplier.GetPrefixFlags(), 0u);
    multiplier.SetLevel(LOG_DEBUG4);
    multiplier.Write(LOG_EMERG, L"nobody");

    RecordingOutput later(LOG_EMERG, BASICLOG_PREFIX_LEVEL);
    C_BasicLog_Log log(&multiplier);
    // Kept to show that a dropped line does not use up a line number.
    const DWORD lineNo = g_nBasicLogLineNo;
    EXPECT_FALSE(log.IsLevelEnabled(LOG_ALERT));
    BasicLog_Write(&log, LOG_EMERG, L"dropped: the multiplier is disabled");
    EXPECT_EQ(g_nBasicLogLineNo, lineNo);
    multiplier.Add(&later);
    BasicLog_Write(&log, LOG_EMERG, L"kept");
    // The log already existed when the output was added, so it asks the multiplier anew for each
    // line instead of keeping the first answer.
    EXPECT_EQ(later.Texts(), std::vector<std::wstring>{L"LOG_EMERG   \tkept"});
}

TEST(MultiplierTest, CombinedAnswers)
{
    RecordingOutput ring(LOG_DEBUG3, BASICLOG_PREFIX_ALL, 255);
    RecordingOutput file(LOG_ERR, BASICLOG_PREFIX_LINENO, 10);
    RecordingOutput host(-1, BASICLOG_PREFIX_LEVEL | BASICLOG_PREFIX_IDS, 50);
    host.disabled = TRUE;
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&host);
    // Disabled holds only while no enabled output is in the list; adding file below turns the
    // answer around.
    EXPECT_TRUE(multiplier.IsDisabled());
    EXPECT_EQ(multiplier.GetLevel(), 0);   // the maximum starts from 0
    multiplier.Add(&file);
    multiplier.Add(&ring);
    EXPECT_FALSE(multiplier.IsDisabled());
    EXPECT_EQ(multiplier.GetLevel(), LOG_DEBUG3);
    // The largest depth wins: 255 out of 50, 10 and 255.
    EXPECT_EQ(multiplier.GetMaxDepth(), 255u);
    EXPECT_EQ(multiplier.GetPrefixFlags(), 15u);

    // Each line goes by the level of the single output, not by the combined one: file takes the
    // error but not the debug line, although the multiplier as a whole reports LOG_DEBUG3.
    multiplier.Write(LOG_DEBUG, L"debug");
    multiplier.Write(LOG_ERR, L"error");
    multiplier.Write(LOG_DEBUG4, L"beyond every level");
    EXPECT_EQ(ring.Texts(), (std::vector<std::wstring>{L"debug", L"error"}));
    EXPECT_EQ(file.Texts(), std::vector<std::wstring>{L"error"});
    EXPECT_TRUE(host.lines.empty());

    multiplier.SetLevel(LOG_WARNING);
    EXPECT_EQ(ring.level, LOG_WARNING);
    EXPECT_EQ(file.level, LOG_WARNING);
    // A new level reaches disabled outputs as well, so host has it should it be enabled later.
    EXPECT_EQ(host.level, LOG_WARNING);
}

TEST(MultiplierTest, RemoveTakesEveryEntryAndKeepsTheOrder)
{
    RecordingOutput a, b, c;
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&a);
    multiplier.Add(&b);
    multiplier.Add(&a);
    multiplier.Add(&c);
    multiplier.Remove(&a);
    // Four entries went in, two of them the same output, and one Remove takes both.
    EXPECT_EQ(multiplier.GetCount(), 2u);
    multiplier.Remove(&a);   // no longer there
    EXPECT_EQ(multiplier.GetCount(), 2u);

    // The order of the rest stays: b first, then c.
    struct Ordered : RecordingOutput {
        std::vector<char>* order; char name;
        Ordered(std::vector<char>* o, char n) : order(o), name(n) {}
        void Write(int, LPCWSTR) override { order->push_back(name); }
    };
    std::vector<char> order;
    Ordered x(&order, 'x'), y(&order, 'y'), z(&order, 'z');
    C_BasicLog_LogOut_Multiplier ordered;
    ordered.Add(&x);
    ordered.Add(&y);
    ordered.Add(&x);
    ordered.Add(&z);
    ordered.Remove(&y);
    ordered.Write(LOG_INFO, L"line");
    // An output that was added twice gets the line twice, at each of its places in the list;
    // removing y leaves the others in the order they were added.
    EXPECT_EQ(order, (std::vector<char>{'x', 'x', 'z'}));
}

TEST(MultiplierTest, LinesThroughTheLogReachTheRing)
{
    C_BasicLog_LogOut_RingBuffer ring(4096);
    RecordingOutput file(LOG_ERR, BASICLOG_PREFIX_LINENO);
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    multiplier.Add(&file);
    C_BasicLog_Log log(&multiplier);
    BasicLog_Write(&log, LOG_DEBUG, L"ring only");
    EXPECT_TRUE(file.lines.empty());

    std::wstring text;
    ring.Enumerate([](const wchar_t* part, DWORD bytes, void* context) -> BOOL {
        // The size comes in bytes, while append wants characters of two bytes each.
        static_cast<std::wstring*>(context)->append(part, bytes / 2);
        return TRUE;
    }, &text);
    // Must stop the test on a short text: size() is unsigned, so subtracting 12 from less would
    // wrap to a huge position and substr would throw.
    ASSERT_GT(text.size(), 12u);
    EXPECT_EQ(text.substr(text.size() - 12), L"\tring only\r\n");
    EXPECT_EQ(text.find(L"LOG_DEBUG   "), 11u);   // all four prefix parts, from the ring's flags
}
