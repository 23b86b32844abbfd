/*
 * Exercises a copy-on-write wide string whose characters lie directly behind a header with
 * reference count, length and capacity. Header reaches that block, so the tests can see what the
 * string's own methods hide: which strings share a buffer, when a buffer is replaced and how large
 * it is. Contents are checked against std::wstring, and Format against the C runtime's own
 * formatter. The later tests turn to arguments that point into the string being changed, string
 * resources, buffers shared between threads, and the cost of repeated appends.
 */
#include <gtest/gtest.h>

#include "osal/KvString.h"
#include "classlib/ModuleState.h"
#include "osal_test_res.h"

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using KvOSAL::KvString;
using KvOSAL::KvStringData;

namespace {

// The string converts to a pointer to its first character, and the header ends exactly there, so
// stepping back by one KvStringData reaches it. Use the result only until the string is next
// written, since a write may move it to another buffer.
const KvStringData* Header(const KvString& s)
{
    return reinterpret_cast<const KvStringData*>(static_cast<const wchar_t*>(s)) - 1;
}

// Takes the length from the string instead of stopping at a terminator, so a wrong length or an
// embedded null shows up in a comparison.
std::wstring Text(const KvString& s)
{
    return std::wstring(static_cast<const wchar_t*>(s), s.GetLength());
}

// The letters a..z repeated, as the long test resources hold them.
std::wstring Letters(size_t n)
{
    std::wstring text;
    for (size_t i = 0; i < n; ++i)
        text += static_cast<wchar_t>(L'a' + i % 26);
    return text;
}

// Each way of becoming empty must lead to the same header. Its count of -1 is how later tests
// recognise this buffer, and its capacity of 0 leaves no room for text, so writing has to move to
// another one.
TEST(KvString, EmptyStringsShareOneUncountedBuffer)
{
    const KvString byDefault;
    const KvString fromNull(static_cast<const wchar_t*>(nullptr));
    const KvString fromEmpty(L"");
    KvString emptied(L"gone");
    emptied.Empty();
    const KvString copy(byDefault);
    const KvString* all[] = {&byDefault, &fromNull, &fromEmpty, &emptied, &copy};
    for (const KvString* s : all) {
        EXPECT_EQ(Header(byDefault), Header(*s));
        EXPECT_EQ(-1, Header(*s)->nRefs);
        EXPECT_EQ(0, Header(*s)->nDataLength);
        EXPECT_EQ(0, Header(*s)->nAllocLength);
        EXPECT_STREQ(L"", *s);
        EXPECT_TRUE(s->IsEmpty());
    }
}

TEST(KvString, CopiesShareTheBufferUntilOneSideWrites)
{
    // One entry for each way of writing. The copy has to leave the shared buffer first, so the
    // source keeps its text and its count falls from 2 to 1. GetBuffer must do so even for a
    // length of 0, because the caller may write through the pointer.
    const std::vector<std::pair<const char*, std::function<void(KvString&)>>> writes = {
        {"append", [](KvString& s) { s += L"!"; }},
        {"insert", [](KvString& s) { s.Insert(2, L"--"); }},
        {"trim", [](KvString& s) { s.TrimRight(L"h"); }},
        {"reverse", [](KvString& s) { s.MakeReverse(); }},
        {"buffer", [](KvString& s) { s.GetBuffer(0)[0] = L'X'; s.ReleaseBuffer(); }},
        {"set length", [](KvString& s) { s.GetBufferSetLength(3); }},
        {"assign", [](KvString& s) { s = L"other"; }},
        {"format", [](KvString& s) { s.Format(L"%d", 42); }},
        {"empty", [](KvString& s) { s.Empty(); }},
    };
    for (const auto& write : writes) {
        const KvString source(L"C:\\dir\\path");
        KvString copy(source);
        EXPECT_EQ(Header(source), Header(copy)) << write.first;
        EXPECT_EQ(2, Header(source)->nRefs) << write.first;

        write.second(copy);
        EXPECT_EQ(L"C:\\dir\\path", Text(source)) << write.first;
        EXPECT_EQ(1, Header(source)->nRefs) << write.first;
        EXPECT_NE(Header(source), Header(copy)) << write.first;
    }
}

TEST(KvString, AssignmentSharesAndReleases)
{
    KvString a(L"first");
    KvString b(L"second");
    b = a;
    EXPECT_EQ(Header(a), Header(b));
    EXPECT_EQ(2, Header(a)->nRefs);
    {
        KvString c;
        c = b;
        EXPECT_EQ(3, Header(a)->nRefs);
    }
    EXPECT_EQ(2, Header(a)->nRefs);
    // Self-assignment must not release the buffer it is about to keep.
    b = b;
    EXPECT_EQ(2, Header(a)->nRefs);
    // The buffer is now held by a and moved. A count of 3 would mean that the move had added a
    // reference instead of taking over the one b held.
    KvString moved(std::move(b));
    EXPECT_EQ(2, Header(a)->nRefs);
    EXPECT_STREQ(L"first", moved);
}

TEST(KvString, BufferSizeClasses)
{
    // Capacity is rounded up to 64, 128, 256 or 512 characters, and above 512 it is exactly the
    // length. It does not include the terminator: 64 letters still fit in 64, while 65 need 128.
    const struct { int length; int capacity; } cases[] = {
        {1, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256},
        {257, 512}, {512, 512}, {513, 513}, {2000, 2000},
    };
    for (const auto& c : cases) {
        const std::wstring text = Letters(c.length);
        const KvString s(text.c_str());
        EXPECT_EQ(c.capacity, Header(s)->nAllocLength) << c.length;
        EXPECT_EQ(c.length, Header(s)->nDataLength) << c.length;
        EXPECT_EQ(1, Header(s)->nRefs) << c.length;
        EXPECT_EQ(L'\0', static_cast<const wchar_t*>(s)[c.length]) << c.length;
        EXPECT_EQ(text, Text(s)) << c.length;
    }
}

TEST(KvString, AppendingPastTheCapacityMovesToTheNextClass)
{
    KvString s(Letters(63).c_str());
    const KvStringData* first = Header(s);
    s += L"x";
    EXPECT_EQ(first, Header(s));          // still fits: appended in place
    EXPECT_EQ(64, Header(s)->nAllocLength);
    s += L"y";
    EXPECT_EQ(128, Header(s)->nAllocLength);
    EXPECT_EQ(Letters(63) + L"xy", Text(s));
}

TEST(KvString, MidLeftRight)
{
    const KvString ten(L"0123456789");
    // Positions and counts out of range are clamped: Mid(-4, 3) starts at 0 and gives 012, Mid(3,
    // 100) stops at the end, and a negative count gives nothing. shared says whether the result
    // uses the buffer of ten, which is expected just when the result is the whole string.
    const struct { KvString result; const wchar_t* expected; bool shared; } cases[] = {
        {ten.Mid(3, 100), L"3456789", false},
        {ten.Mid(12, 2), L"", false},
        {ten.Mid(10, 2), L"", false},
        {ten.Mid(0, 10), L"0123456789", true},
        {ten.Mid(-4, 3), L"012", false},
        {ten.Mid(2, -1), L"", false},
        {ten.Mid(4), L"456789", false},
        {ten.Mid(0), L"0123456789", true},
        {ten.Left(-1), L"", false},
        {ten.Left(3), L"012", false},
        {ten.Left(10), L"0123456789", true},
        {ten.Right(20), L"0123456789", true},
        {ten.Right(3), L"789", false},
        {ten.Right(-2), L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.expected, c.result) << c.expected;
        EXPECT_EQ(c.shared, Header(c.result) == Header(ten)) << c.expected;
    }
}

TEST(KvString, Insert)
{
    // An index below 0 inserts at the front and one past the end appends. Insert returns the
    // resulting length, also when an empty or null text changes nothing.
    const struct { const wchar_t* start; int index; const wchar_t* text; const wchar_t* expected; } cases[] = {
        {L"cdef", -5, L"ab", L"abcdef"},
        {L"cdef", 99, L"ab", L"cdefab"},
        {L"cdef", 2, L"ab", L"cdabef"},
        {L"cdef", 1, L"", L"cdef"},
        {L"cdef", 1, nullptr, L"cdef"},
        {L"", 3, L"ab", L"ab"},
    };
    for (const auto& c : cases) {
        KvString s(c.start);
        EXPECT_EQ(static_cast<int>(wcslen(c.expected)), s.Insert(c.index, c.text)) << c.expected;
        EXPECT_STREQ(c.expected, s) << c.expected;
    }
    // 64 letters fill the smallest class, so two more force a new buffer, and the text on both
    // sides of the insertion point has to be carried over.
    KvString grows(Letters(64).c_str());
    grows.Insert(10, L"++");
    EXPECT_EQ(128, Header(grows)->nAllocLength);
    EXPECT_EQ(Letters(10) + L"++" + Letters(64).substr(10), Text(grows));
}

TEST(KvString, Searches)
{
    // The separators are at 1 and 3 and the dots at 5 and 7, so searches from the front and from
    // the back have different answers. Results count from the start of the string, even when the
    // search begins later.
    const KvString s(L"a\\b/c.d.e");
    // A start of 11 lies beyond the terminator of a ten-character string and must give -1 without
    // reading there.
    EXPECT_EQ(-1, KvString(L"0123456789").Find(L"x", 11));
    EXPECT_EQ(-1, KvString(L"0123456789").Find(L"9", 11));
    EXPECT_EQ(9, KvString(L"0123456789").Find(L"9", 9));
    EXPECT_EQ(5, s.Find(L"."));
    EXPECT_EQ(7, s.Find(L".", 6));
    EXPECT_EQ(-1, s.Find(L"x"));
    EXPECT_EQ(-1, s.Find(nullptr));
    EXPECT_EQ(7, s.ReverseFind(L'.'));
    EXPECT_EQ(-1, s.ReverseFind(L'x'));
    EXPECT_EQ(1, s.FindOneOf(L"/\\"));
    EXPECT_EQ(3, s.ReverseFindOneOf(L"/\\"));
    EXPECT_EQ(-1, s.ReverseFindOneOf(L"xyz"));
    EXPECT_EQ(-1, KvString().ReverseFindOneOf(L"a"));
    EXPECT_EQ(-1, KvString().FindOneOf(L"a"));
}

TEST(KvString, CharactersAndComparison)
{
    const KvString s(L"Path");
    EXPECT_EQ(L'P', s.GetAt(0));
    EXPECT_EQ(L'h', s.GetAt(3));
    // Index 0 of an empty string is its terminator, so this read is valid.
    EXPECT_EQ(L'\0', KvString().GetAt(0));
    EXPECT_EQ(4, s.CountChars());
    EXPECT_EQ(0, KvString().CountChars());
    EXPECT_EQ(0, s.CompareNoCase(L"PATH"));
    EXPECT_LT(s.CompareNoCase(L"pathz"), 0);
    EXPECT_GT(s.CompareNoCase(L"PAT"), 0);
    EXPECT_GT(s.CompareNoCase(nullptr), 0);

    KvString embedded;
    // GetBufferSetLength fixes the length at 5 whatever the caller writes, while CountChars stops
    // at the terminator that wcscpy puts behind ab.
    wchar_t* p = embedded.GetBufferSetLength(5);
    wcscpy(p, L"ab");
    EXPECT_EQ(5, embedded.GetLength());
    EXPECT_EQ(2, embedded.CountChars());
}

TEST(KvString, Concatenation)
{
    const KvString a(L"C:\\dir");
    EXPECT_STREQ(L"C:\\dir\\f", a + KvString(L"\\f"));
    EXPECT_STREQ(L"C:\\dir\\f", a + L"\\f");
    EXPECT_STREQ(L"X C:\\dir", L"X " + a);
    EXPECT_STREQ(L"C:\\dir", a + static_cast<const wchar_t*>(nullptr));
    // A sum of two empty strings has to end in the common empty buffer, not in an allocated one of
    // length 0.
    EXPECT_EQ(-1, Header(KvString() + KvString())->nRefs);
    KvString b(a);
    b += a;
    b += KvString();
    EXPECT_STREQ(L"C:\\dirC:\\dir", b);
    EXPECT_STREQ(L"C:\\dir", a);
}

TEST(KvString, TrimAndReverse)
{
    // set is a list of characters, not a suffix: abccba with the set abc loses all six. A null set
    // selects the call without an argument, which strips blanks, tabs and line ends.
    const struct { const wchar_t* start; const wchar_t* set; const wchar_t* expected; } cases[] = {
        {L"C:\\dir\\\\", L"\\", L"C:\\dir"},
        {L"name  \t\r\n", nullptr, L"name"},
        {L"   ", nullptr, L""},
        {L"abc", L"xyz", L"abc"},
        {L"abccba", L"abc", L""},
    };
    for (const auto& c : cases) {
        KvString s(c.start);
        if (c.set)
            s.TrimRight(c.set);
        else
            s.TrimRight();
        EXPECT_STREQ(c.expected, s) << c.start;
        EXPECT_EQ(static_cast<int>(wcslen(c.expected)), s.GetLength());
    }
    KvString r(L"abc");
    r.MakeReverse();
    EXPECT_STREQ(L"cba", r);
}

TEST(KvString, BuffersForTheCaller)
{
    KvString s(L"abc");
    wchar_t* p = s.GetBuffer(2);            // fits: the same buffer
    EXPECT_EQ(static_cast<const wchar_t*>(s), p);
    // 100 characters do not fit in 64, so the text moves to a larger buffer and must come along.
    // After the caller has written there directly, ReleaseBuffer finds the new length, 11, from
    // the terminator.
    p = s.GetBuffer(100);
    EXPECT_EQ(128, Header(s)->nAllocLength);
    EXPECT_STREQ(L"abc", p);
    wcscpy(p, L"longer text");
    s.ReleaseBuffer();
    EXPECT_EQ(11, s.GetLength());
    s.GetBuffer(0);
    // With an explicit length the string is cut there, so longer text becomes long.
    s.ReleaseBuffer(4);
    EXPECT_STREQ(L"long", s);

    // An unterminated buffer ends at its capacity, never past it.
    KvString u;
    wchar_t* q = u.GetBuffer(64);
    // The loop runs to index 64 inclusive and so also overwrites the slot reserved for the
    // terminator.
    for (int i = 0; i <= 64; ++i)
        q[i] = L'z';
    u.ReleaseBuffer();
    EXPECT_EQ(64, u.GetLength());

    KvString e;
    e.GetBuffer(0);
    e.ReleaseBuffer();
    EXPECT_EQ(-1, Header(e)->nRefs);
}

// Operations whose argument is the string's own characters while its buffer is replaced.
TEST(KvString, OwnCharactersSurviveReallocation)
{
    // Doubling 40 letters moves from capacity 64 to 128, 64 letters start with a full buffer, 300
    // grow past the largest class of 512, and 700 begin above it.
    for (size_t n : {40u, 64u, 300u, 700u}) {
        const std::wstring text = Letters(n);
        {
            KvString s(text.c_str());
            s += s;
            EXPECT_EQ(text + text, Text(s)) << n;
        }
        {
            KvString s(text.c_str());
            // The argument starts at the second character of s itself. If the old buffer were
            // released before the copy, the appended text would be read from memory already given
            // back.
            s += static_cast<const wchar_t*>(s) + 1;
            EXPECT_EQ(text + text.substr(1), Text(s)) << n;
        }
        {
            KvString s(text.c_str());
            s.Insert(3, s);
            EXPECT_EQ(text.substr(0, 3) + text + text.substr(3), Text(s)) << n;
        }
        {
            KvString s(text.c_str());
            s.Insert(0, static_cast<const wchar_t*>(s) + 2);
            EXPECT_EQ(text.substr(2) + text, Text(s)) << n;
        }
        {
            KvString s(text.c_str());
            // Source and target may overlap here, because the shorter result fits in the buffer it
            // comes from; a copy in place has to allow for that.
            s = static_cast<const wchar_t*>(s) + 5;
            EXPECT_EQ(text.substr(5), Text(s)) << n;
        }
        // When shared, keep holds the old characters alive while s moves away. When not, s is the
        // sole owner of the text that both arguments point to, and must not drop it before
        // formatting is done.
        for (bool shared : {false, true}) {
            KvString s(text.c_str());
            const KvString keep = shared ? s : KvString();
            s.Format(L"<%s|%s>", static_cast<const wchar_t*>(s), static_cast<const wchar_t*>(s));
            EXPECT_EQ(L"<" + text + L"|" + text + L">", Text(s)) << n << " shared " << shared;
        }
    }
}

// Formats the same arguments with KvString and with the runtime, then compares length, text and
// terminator. _scwprintf counts without the terminator, so the buffer gets one character more,
// which resize cuts off again. s starts with a text so that leftovers would show.
template <typename... Args>
void ExpectFormatsLikeTheRuntime(const wchar_t* format, Args... args)
{
    KvString s(L"previous");
    s.Format(format, args...);
    const int count = _scwprintf(format, args...);
    std::wstring expected(static_cast<size_t>(count) + 1, L'\0');
    _snwprintf(&expected[0], expected.size(), format, args...);
    expected.resize(count);
    EXPECT_EQ(count, s.GetLength()) << format;
    EXPECT_EQ(expected, Text(s)) << format;
    EXPECT_EQ(L'\0', static_cast<const wchar_t*>(s)[s.GetLength()]);
}

TEST(KvString, FormatMatchesTheRuntimesCount)
{
    const std::wstring path = Letters(300);
    const std::wstring huge = Letters(5000);
    ExpectFormatsLikeTheRuntime(L"plain text");
    ExpectFormatsLikeTheRuntime(L"100%%");
    ExpectFormatsLikeTheRuntime(L"%d|%5d|%-5d|%05d|%+d|% d", 7, 7, 7, 7, 7, 7);
    // The smallest long is written as a subtraction because 2147483648 alone does not fit in a
    // long. The 64-bit minimum below is built the same way.
    ExpectFormatsLikeTheRuntime(L"%ld %lu %lx %08lX", -2147483647L - 1, 4294967295UL, 0xBEEFUL, 0xC0FFEEUL);
    ExpectFormatsLikeTheRuntime(L"%I64d %I64u %I64x", -9223372036854775807LL - 1, 18446744073709551615ULL,
                                0x123456789ABCDEFULL);
    ExpectFormatsLikeTheRuntime(L"%hd %hu %#x %#o", short(-5), (unsigned short)65535, 255u, 8u);
    // Wine's msvcrt faults on integer precisions of about 20 and more.
    ExpectFormatsLikeTheRuntime(L"%*d|%-*d|%.*d", 40, 1, 40, 2, 8, 3);
    ExpectFormatsLikeTheRuntime(L"%s=%s", L"key", path.c_str());
    ExpectFormatsLikeTheRuntime(L"%s", huge.c_str());
    // Width pads and precision cuts: the result is 300 + 300 + 3 characters and six brackets, 609
    // in all.
    ExpectFormatsLikeTheRuntime(L"[%300s][%-300s][%.3s]", L"r", L"l", L"cut here");
    ExpectFormatsLikeTheRuntime(L"%s", static_cast<const wchar_t*>(nullptr));
    // In Microsoft's wide formatting functions %S and %hs take a narrow string, while %s takes a
    // wide one.
    ExpectFormatsLikeTheRuntime(L"%S %hs", "narrow", "narrow too");
    ExpectFormatsLikeTheRuntime(L"%c%c%C", L'x', L'\x263a', 'n');
    ExpectFormatsLikeTheRuntime(L"%f %.2f %10.4f %e %E %g %G", 3.14159, 2.5, -1.0, 12345.678, 1e-300, 1e300, 0.0001);
    // This prints 301 digits before the point and six after it, far more than a typical number
    // needs.
    ExpectFormatsLikeTheRuntime(L"%f", 1e300);
    ExpectFormatsLikeTheRuntime(L"%.500f %.400e %500.200g", 1.0 / 3.0, 2.0 / 3.0, 1e250);
    ExpectFormatsLikeTheRuntime(L"%600d|%-600x", 1, 2u);
    ExpectFormatsLikeTheRuntime(L"%p", reinterpret_cast<void*>(0x1234));
    ExpectFormatsLikeTheRuntime(L"%s %d %s %I64d %.1f", L"mixed", 1, path.c_str(), 2LL, 3.0);
}

// A result of length 0 returns to the common empty buffer, whether the format is empty or its
// argument is.
TEST(KvString, FormatOfNothingGivesTheEmptyString)
{
    KvString s(L"x");
    s.Format(L"");
    EXPECT_EQ(-1, Header(s)->nRefs);
    s.Format(L"%s", L"");
    EXPECT_EQ(-1, Header(s)->nRefs);
}

TEST(KvString, LoadStringOfShortAndLongResources)
{
    // Lengths around 256 and 512, and well above, reveal a loader that reads into a buffer of
    // fixed size and cuts the text there.
    const struct { UINT id; size_t length; } cases[] = {
        {IDS_TEST_LEN_254, 254}, {IDS_TEST_LEN_255, 255}, {IDS_TEST_LEN_256, 256},
        {IDS_TEST_LEN_511, 511}, {IDS_TEST_LEN_600, 600}, {IDS_TEST_LEN_2000, 2000},
    };
    for (const auto& c : cases) {
        KvString s(L"previous");
        EXPECT_TRUE(s.LoadString(c.id)) << c.id;
        EXPECT_EQ(Letters(c.length), Text(s)) << c.id;
    }
    KvString five;
    EXPECT_TRUE(five.LoadString(IDS_TEST_FIVE));
    EXPECT_STREQ(L"resource five", five);

    // A failed load empties the string as well, so the previous text cannot pass for the loaded
    // one.
    KvString missing(L"previous");
    EXPECT_FALSE(missing.LoadString(IDS_TEST_MISSING));
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(KvString, SmallPointerValuesAreResourceIds)
{
    // MAKEINTRESOURCEW turns a 16-bit id into a pointer value below 0x10000. The constructor and
    // the assignment both load the resource for such a value, and an id without a resource gives
    // an empty string.
    const KvString five(MAKEINTRESOURCEW(IDS_TEST_FIVE));
    EXPECT_STREQ(L"resource five", five);
    const KvString missing(MAKEINTRESOURCEW(IDS_TEST_MISSING));
    EXPECT_TRUE(missing.IsEmpty());
    KvString assigned;
    assigned = MAKEINTRESOURCEW(IDS_TEST_LEN_255);
    EXPECT_EQ(Letters(255), Text(assigned));
    const KvString text(L"x");   // literals lie far above 0x10000
    EXPECT_STREQ(L"x", text);
}

TEST(KvString, ThreadsCopyAndReleaseSharedBuffers)
{
    // One buffer in each of the four size classes and, with 900 letters, one above them.
    const KvString sources[] = {
        KvString(Letters(10).c_str()), KvString(Letters(100).c_str()), KvString(Letters(200).c_str()),
        KvString(Letters(500).c_str()), KvString(Letters(900).c_str()),
    };
    const int kThreads = 8, kRounds = 3000;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Adding t makes the threads walk through the sources in different phases, while
                // each source is still used by all of them.
                const KvString& source = sources[(round + t) % 5];
                KvString copy(source);
                KvString other;
                other = copy;
                if (round % 3 == 0)
                    other += L"#";        // unshares: a pool block of this thread's own
                KvString own;
                own.Format(L"%d:%d", t, round);
                if (Header(copy) != Header(source) || copy.GetLength() != source.GetLength())
                    ++faults[t];
                // A text such as 3:17 has at least three characters and begins with the thread's
                // own digit, which works while t stays below 10.
                if (own.GetLength() < 3 || own.GetAt(0) != L'0' + t)
                    ++faults[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, faults[t]) << "thread " << t;
    const size_t lengths[] = {10, 100, 200, 500, 900};
    for (int i = 0; i < 5; ++i) {
        // Back at 1, so each reference taken by a thread was given up exactly once.
        EXPECT_EQ(1, Header(sources[i])->nRefs) << i;
        EXPECT_EQ(Letters(lengths[i]), Text(sources[i])) << i;
    }
}

} // namespace

namespace {

// Strings built on one thread and released on another: the blocks come back into use instead of
// piling up where they were released.
TEST(KvString, BlocksReleasedOnAnotherThreadAreReused)
{
    const std::wstring text = Letters(100);
    const int kStrings = 100, kRounds = 40, kBlocksPerChunk = 64;
    // Tests before this one leave free blocks of this size in many stripes; holding every one
    // of them first leaves only what this test frees, so the count below measures its reuse.
    std::vector<KvString> held(20000, KvString(text.c_str()));
    // The 20,000 strings share one buffer at first. The append gives each a block of its own, and
    // 101 characters still belong to the class of 128.
    for (KvString& s : held)
        s += L"#";
    std::set<const KvStringData*> blocks;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<KvString> strings;
        for (int i = 0; i < kStrings; ++i) {
            strings.emplace_back(text.c_str());
            // The header address identifies the block, so a reused block adds nothing to the set.
            blocks.insert(Header(strings.back()));
        }
        // The strings move into the closure and are released by clear on the new thread; mutable
        // is needed because clear changes the captured vector. The join ensures that the blocks
        // are free before the next round asks for some.
        std::thread([moved = std::move(strings)]() mutable { moved.clear(); }).join();
    }
    // One round's blocks and what is left of the chunks they came from; without reuse 4,000.
    EXPECT_LE(blocks.size(), size_t(kStrings + 2 * kBlocksPerChunk));
}

TEST(KvString, OneCharacterAppendsGrowGeometrically)
{
    KvString s;
    int moves = 0;
    // Starts at the common empty buffer, so the first append already counts as a move.
    const wchar_t* previous = s;
    const DWORD start = ::GetTickCount();
    for (int i = 0; i < 160000; ++i) {
        s += L"x";
        if (static_cast<const wchar_t*>(s) != previous) {
            ++moves;
            previous = s;
        }
    }
    // Unsigned subtraction gives the right span even if the tick counter wraps to 0 in between.
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_EQ(160000, s.GetLength());
    EXPECT_EQ(std::wstring(160000, L'x'), Text(s));
    // Four pool sizes, then growth by half again from 512 to 160,000: about 15 moves.
    EXPECT_LE(moves, 24);
    EXPECT_GE(Header(s)->nAllocLength, 160000);
    // In milliseconds. Copying the whole text on each append would move about 12.8 billion
    // characters (160,000 squared, halved).
    EXPECT_LT(elapsed, 2000u);
}

TEST(KvString, LoadStringRefusesANullResourceHandle)
{
    // With NULL the system would read the program's own table, which holds this string.
    const HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(nullptr);
    KvString s(L"previous");
    const BOOL loaded = s.LoadString(IDS_TEST_FIVE);
    // The handle is put back before anything is checked, so the later calls and tests do not run
    // with a null one.
    AfxSetResourceHandle(saved);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(s.IsEmpty());
    // The same id loads once the handle is back, so the refusal was due to the handle and not to
    // the id.
    EXPECT_TRUE(s.LoadString(IDS_TEST_FIVE));
}

} // namespace
