/*
 * Pins down the string class: shared storage that is separated on the first change, searching and
 * cutting with out-of-range arguments, direct buffer access, formatting and loading from
 * resources. Many tests run a table of inputs against expected results. Sharing is observed by
 * comparing the pointers from GetString. Several cases pass a string to its own method, where the
 * source text lies in the buffer being changed.
 */
#include "classlib/CString.h"
#include "classlib/CInvalidArgException.h"
#include "classlib/ModuleState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CString, CopiesShareUntilOneChanges)
{
    CString a(L"shared");
    CString b(a);
    CString c;
    c = b;
    // Equal pointers mean one buffer; equal text alone would not prove sharing.
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(a.GetString(), c.GetString());

    b.SetAt(0, L'S');
    EXPECT_STREQ(L"shared", a);
    EXPECT_STREQ(L"Shared", b);
    EXPECT_STREQ(L"shared", c);
    EXPECT_NE(a.GetString(), b.GetString());

    // Appending must separate the string as well, or a would change with it.
    c += L"!";
    EXPECT_STREQ(L"shared", a);
    EXPECT_STREQ(L"shared!", c);

    CString d(a);
    // GetBuffer has to give d a buffer of its own before the write, or this would change a too.
    d.GetBuffer()[1] = L'H';
    d.ReleaseBuffer();
    EXPECT_STREQ(L"shared", a);
    EXPECT_STREQ(L"sHared", d);
}

TEST(CString, Constructs)
{
    EXPECT_STREQ(L"", CString());
    EXPECT_STREQ(L"", CString(static_cast<LPCWSTR>(nullptr)));
    EXPECT_STREQ(L"abc", CString("abc"));
    EXPECT_STREQ(L"ab", CString(L"abcdef", 2));
    EXPECT_STREQ(L"xxx", CString(L'x', 3));
    // A negative repeat count gives an empty string.
    EXPECT_STREQ(L"", CString(L'x', -1));
    EXPECT_EQ(3, CString(L"abc").GetLength());
    EXPECT_TRUE(CString(L"").IsEmpty());
}

TEST(CString, ComparesOrdinallyAndWithoutCase)
{
    const CString s(L"Beta");
    EXPECT_TRUE(s == L"Beta");
    EXPECT_TRUE(L"Beta" == s);
    EXPECT_TRUE(s != L"beta");
    EXPECT_TRUE(s == CString(L"Beta"));
    EXPECT_TRUE(CString(L"Alpha") < s);
    EXPECT_TRUE(s < L"beta");   // 'B' < 'b'
    EXPECT_EQ(0, s.CompareNoCase(L"bETA"));
    EXPECT_GT(s.Compare(L"Alpha"), 0);
    EXPECT_LT(s.Compare(L"Gamma"), 0);
}

TEST(CString, Concatenates)
{
    // Starts from a CString, since the language cannot add two literals.
    CString s = CString(L"a") + L"b" + CString(L"c") + L'd';
    s = L'>' + s;
    s = L"[" + s;
    EXPECT_STREQ(L"[>abcd", s);
    // The source is the string's own text, which must survive the buffer growing from 6 to 12
    // characters.
    s += s;
    EXPECT_STREQ(L"[>abcd[>abcd", s);
    CString grown;
    for (int i = 0; i < 10000; ++i)
        grown += L"xy";
    EXPECT_EQ(20000, grown.GetLength());
}

struct ReplaceCase {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    int count;
    const wchar_t* result;
};

TEST(CString, ReplaceReturnsTheCount)
{
    // Matches do not overlap: "aaaa" holds "aa" twice, "aaa" once with an "a" left over. An empty
    // search text matches nothing, a null replacement deletes, and inserted text is not searched
    // again, so "&" becoming "&amp;" ends after two.
    const ReplaceCase cases[] = {
        {L"a-b-c", L"-", L"+", 2, L"a+b+c"},
        {L"aaaa", L"aa", L"b", 2, L"bb"},
        {L"aaa", L"aa", L"", 1, L"a"},
        {L"abc", L"x", L"y", 0, L"abc"},
        {L"abc", L"", L"y", 0, L"abc"},
        {L"abc", L"b", nullptr, 1, L"ac"},
        {L"", L"a", L"b", 0, L""},
        {L"a&b&", L"&", L"&amp;", 2, L"a&amp;b&amp;"},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        EXPECT_EQ(c.count, s.Replace(c.from, c.to)) << c.text;
        EXPECT_STREQ(c.result, s) << c.text;
    }
    CString s(L"banana");
    EXPECT_EQ(3, s.Replace(L'a', L'o'));
    EXPECT_STREQ(L"bonono", s);
    // Replacing a character with itself counts as 0, although "bonono" has three of them.
    EXPECT_EQ(0, s.Replace(L'o', L'o'));
    EXPECT_EQ(3, s.Remove(L'o'));
    EXPECT_STREQ(L"bnn", s);
}

TEST(CString, ReplaceWithItsOwnText)
{
    CString s(L"ab");
    // The replacement is the string being changed: the "a" of "ab" becomes "ab", giving "abb".
    EXPECT_EQ(1, s.Replace(L"a", s));
    EXPECT_STREQ(L"abb", s);
}

struct FindCase {
    const wchar_t* text;
    const wchar_t* sub;
    int start;
    int found;
};

TEST(CString, Finds)
{
    // A negative start counts as 0 and one past the end finds nothing. An empty search text is
    // found at the start position up to the length itself, so in "abc" 3 gives 3 and 4 gives -1.
    const FindCase cases[] = {
        {L"abcabc", L"bc", 0, 1},
        {L"abcabc", L"bc", 2, 4},
        {L"abcabc", L"bc", 5, -1},
        {L"abcabc", L"bc", 100, -1},
        {L"abcabc", L"bc", -3, 1},
        {L"abc", L"", 3, 3},
        {L"abc", L"", 4, -1},
        {L"", L"a", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, CString(c.text).Find(c.sub, c.start)) << c.text << L" " << c.sub << L" " << c.start;

    const CString s(L"a.b.c");
    EXPECT_EQ(1, s.Find(L'.'));
    EXPECT_EQ(3, s.Find(L'.', 2));
    EXPECT_EQ(-1, s.Find(L'.', 5));
    EXPECT_EQ(-1, s.Find(L'x'));
    EXPECT_EQ(3, s.ReverseFind(L'.'));
    EXPECT_EQ(-1, s.ReverseFind(L'x'));
    // Returns the first position in the text that holds one of the characters; their order in the
    // argument does not matter.
    EXPECT_EQ(1, s.FindOneOf(L"x.c"));
    EXPECT_EQ(-1, s.FindOneOf(L"xyz"));
}

struct ExtractCase {
    int first;
    int count;
    const wchar_t* mid;
    const wchar_t* left;    // Left(count)
    const wchar_t* right;   // Right(count)
};

TEST(CString, ExtractsWithClampedCounts)
{
    const CString s(L"hello");
    // A negative first becomes 0 with the count unchanged, so -2 and 3 give "hel". A count past
    // the end is cut, so 3 and 10 give "lo", and a negative count gives an empty text.
    const ExtractCase cases[] = {
        {0, 0, L"", L"", L""},
        {1, 3, L"ell", L"hel", L"llo"},
        {3, 10, L"lo", L"hello", L"hello"},
        {-2, 3, L"hel", L"hel", L"llo"},
        {2, -1, L"", L"", L""},
        {5, 1, L"", L"h", L"o"},
        {9, 2, L"", L"he", L"lo"},
        {0, 5, L"hello", L"hello", L"hello"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.mid, s.Mid(c.first, c.count)) << c.first << "," << c.count;
        EXPECT_STREQ(c.left, s.Left(c.count)) << c.count;
        EXPECT_STREQ(c.right, s.Right(c.count)) << c.count;
    }
    EXPECT_STREQ(L"llo", s.Mid(2));
    EXPECT_STREQ(L"hello", s.Mid(-4));
    EXPECT_STREQ(L"", s.Mid(7));
    EXPECT_EQ(s.GetString(), s.Mid(0).GetString());   // the whole string is shared, not copied
    // Stops at the first character outside the set, here the "o".
    EXPECT_STREQ(L"hell", s.SpanIncluding(L"ehl"));
    EXPECT_STREQ(L"he", s.SpanExcluding(L"l"));
    EXPECT_STREQ(L"", s.SpanIncluding(L"x"));
}

TEST(CString, Tokenizes)
{
    const CString s(L",a,,bc,");
    int pos = 0;
    std::wstring tokens;
    // The end shows in pos turning negative, not in an empty token. Leading, doubled and trailing
    // separators are skipped, so ",a,,bc," has two tokens.
    for (CString t = s.Tokenize(L",", pos); pos >= 0; t = s.Tokenize(L",", pos))
        tokens += std::wstring(t) + L"|";
    EXPECT_EQ(L"a|bc|", tokens);

    pos = 0;
    // Without separators the whole text is one token; the next call reports the end with -1.
    EXPECT_STREQ(L"x y", CString(L"x y").Tokenize(L"", pos));
    EXPECT_STREQ(L"", CString(L"x y").Tokenize(L"", pos));
    EXPECT_EQ(-1, pos);
    // A negative position means finished, whatever its value, and comes back as -1.
    pos = -5;
    EXPECT_STREQ(L"", s.Tokenize(L",", pos));
    EXPECT_EQ(-1, pos);
}

struct TrimCase {
    const wchar_t* text;
    const wchar_t* trim;
    const wchar_t* left;
    const wchar_t* right;
};

TEST(CString, Trims)
{
    const TrimCase cases[] = {
        {L"  a b \t\r\n", L"a b", L"a b \t\r\n", L"  a b"},
        {L"", L"", L"", L""},
        {L" \t ", L"", L"", L""},
        {L"x", L"x", L"x", L"x"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.trim, CString(c.text).Trim()) << c.text;
        EXPECT_STREQ(c.left, CString(c.text).TrimLeft()) << c.text;
        EXPECT_STREQ(c.right, CString(c.text).TrimRight()) << c.text;
    }
    // Only the ends are trimmed; the backslash between the letters stays.
    EXPECT_STREQ(L"a\\b", CString(L"\\\\a\\b\\").Trim(L'\\'));
    EXPECT_STREQ(L"a\\b\\", CString(L"\\\\a\\b\\").TrimLeft(L'\\'));
    // The argument is a set of characters, so the two quote marks go in whatever order they
    // appear.
    EXPECT_STREQ(L"b", CString(L"\"'b'\"").Trim(L"'\""));
    EXPECT_STREQ(L"b'\"", CString(L"\"'b'\"").TrimLeft(L"'\""));
    EXPECT_STREQ(L"\"'b", CString(L"\"'b'\"").TrimRight(L"'\""));
}

TEST(CString, ChangesCaseAndOrder)
{
    CString s(L"MiXed \x00C4");
    // The change is made on a temporary copy, so s keeps its text for the checks that follow. The
    // last letter shows that case mapping reaches beyond ASCII.
    EXPECT_STREQ(L"MIXED \x00C4", CString(s).MakeUpper());
    EXPECT_STREQ(L"mixed \x00E4", CString(s).MakeLower());
    EXPECT_STREQ(L"\x00C4 deXiM", CString(s).MakeReverse());
    EXPECT_STREQ(L"MiXed \x00C4", s);
}

TEST(CString, InsertsAndDeletes)
{
    CString s(L"ace");
    EXPECT_EQ(4, s.Insert(1, L'b'));
    EXPECT_EQ(5, s.Insert(3, L"d"));
    EXPECT_STREQ(L"abcde", s);
    // An index past the end appends, and the negative one below inserts at the front.
    EXPECT_EQ(7, s.Insert(100, L"fg"));
    EXPECT_EQ(8, s.Insert(-3, L"_"));
    EXPECT_STREQ(L"_abcdefg", s);
    EXPECT_EQ(7, s.Delete(0));
    // From "abcdefg" only the two characters after index 5 can go, so the count of 10 is cut.
    EXPECT_EQ(5, s.Delete(5, 10));
    EXPECT_EQ(5, s.Delete(9, 1));
    // A negative index becomes 0 while the count stays 2, so "ab" goes.
    EXPECT_EQ(3, s.Delete(-1, 2));
    EXPECT_STREQ(L"cde", s);
}

TEST(CString, GetAtChecksTheIndex)
{
    CString s(L"ab");
    EXPECT_EQ(L'b', s[1]);
    // The index equal to the length reads the terminator. Writing there is refused, as the SetAt
    // call below checks.
    EXPECT_EQ(L'\0', s.GetAt(2));
    for (int bad : {-1, 3}) {
        try {
            s.GetAt(bad);
            ADD_FAILURE() << bad;
        } catch (CException* e) {
            e->Delete();
        }
    }
    try {
        s.SetAt(2, L'x');
        ADD_FAILURE();
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    EXPECT_STREQ(L"ab", s);
}

TEST(CString, BufferAccess)
{
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"0123456789");
    // Without an argument the new length is measured up to the terminator, so the text written
    // must have one.
    s.ReleaseBuffer();
    EXPECT_EQ(10, s.GetLength());
    p = s.GetBuffer(0);
    p[3] = L'\0';
    s.ReleaseBuffer();
    EXPECT_STREQ(L"012", s);
    s.GetBuffer(20);
    // An explicit length cuts the text there without looking for a terminator.
    s.ReleaseBuffer(2);
    EXPECT_STREQ(L"01", s);
    // The string grows from 2 to 4 characters, and the two new ones have to be filled in before
    // use.
    p = s.GetBufferSetLength(4);
    p[2] = L'x';
    p[3] = L'y';
    s.ReleaseBuffer(-1);
    EXPECT_STREQ(L"01xy", s);

    // A copy taken while the buffer is out keeps the characters it saw.
    CString t(L"abc");
    p = t.GetBuffer(8);
    const CString copy(t);
    p[1] = L'\0';
    t.ReleaseBuffer();
    EXPECT_STREQ(L"a", t);
    EXPECT_EQ(1, t.GetLength());

    BSTR b = CString(L"bstr").AllocSysString();
    EXPECT_EQ(4u, SysStringLen(b));
    EXPECT_STREQ(L"bstr", b);
    // The BSTR belongs to the caller and is not freed by the string.
    SysFreeString(b);
}

TEST(CString, Formats)
{
    CString s;
    // 1 shifted left by 40 needs the 64-bit conversion; its value does not fit in a long.
    s.Format(L"%s=%d %ld %I64d %08lx %.2f %c", L"key", 42, -7L, 1LL << 40, 0xBEEFUL, 2.5, L'z');
    EXPECT_STREQ(L"key=42 -7 1099511627776 0000beef 2.50 z", s);

    const CString name(L"name");
    s.Format(L"<%s>", name);   // a CString argument is passed as its characters
    EXPECT_STREQ(L"<name>", s);
    // Both arguments point into the buffer that receives the result, so they must be read before
    // it is replaced.
    s.Format(L"%s%s", s, s);   // arguments may be the string itself
    EXPECT_STREQ(L"<name><name>", s);
    s.AppendFormat(L"+%d", 1);
    EXPECT_STREQ(L"<name><name>+1", s);

    const std::wstring big(100000, L'q');
    s.Format(L"[%s]", big.c_str());
    EXPECT_EQ(100002, s.GetLength());
    // The opening bracket is at index 0, which puts the last q at 100000.
    EXPECT_EQ(L'q', s[100000]);

    for (const wchar_t* bad : {L"%", L"100%", L"%q", L"%I"}) {
        s.Format(bad);   // whatever the runtime makes of it, no crash and a terminated text
        // The stored length and the position of the terminator must agree.
        EXPECT_EQ(static_cast<size_t>(s.GetLength()), wcslen(s)) << bad;
    }
    s.Format(L"");
    EXPECT_TRUE(s.IsEmpty());
    s.Format(static_cast<LPCWSTR>(nullptr));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, LoadStringWithoutResourcesFails)
{
    const HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(nullptr);
    CString s(L"kept");
    EXPECT_FALSE(s.LoadString(1));
    EXPECT_STREQ(L"kept", s);
    // Restored before the second case, which looks for a missing id in a real module instead of
    // having no module. Both failures leave the old text in place.
    AfxSetResourceHandle(saved);
    EXPECT_FALSE(s.LoadString(64999));   // not in this module
    EXPECT_STREQ(L"kept", s);
}

} // namespace
