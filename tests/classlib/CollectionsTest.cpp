#include "classlib/classlib.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::wstring Joined(const CStringArray& a)
{
    std::wstring text;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        text += std::wstring(a[i]) + L"|";
    return text;
}

std::wstring Joined(const CStringList& l)
{
    std::wstring text;
    for (POSITION pos = l.GetHeadPosition(); pos;)
        text += std::wstring(l.GetNext(pos)) + L"|";
    return text;
}

template <typename F>
bool ThrowsInvalidArg(F f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

TEST(CStringArray, GrowsShrinksAndChecksIndexes)
{
    CStringArray a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0, a.Add(L"a"));
    EXPECT_EQ(1, a.Add(CString(L"c")));
    a.InsertAt(1, L"b");
    a.InsertAt(5, L"f");   // beyond the end: the gap fills with empty strings
    EXPECT_EQ(L"a|b|c|||f|", Joined(a));
    EXPECT_EQ(6, a.GetCount());
    EXPECT_EQ(5, a.GetUpperBound());

    a.RemoveAt(3, 2);
    EXPECT_EQ(L"a|b|c|f|", Joined(a));
    a.SetAt(3, L"d");
    a.ElementAt(0) += L"!";
    a[1] = L"B";
    EXPECT_EQ(L"a!|B|c|d|", Joined(a));
    EXPECT_STREQ(L"c", a.GetAt(2));

    a.InsertAt(0, L"x", 2);
    EXPECT_EQ(L"x|x|a!|B|c|d|", Joined(a));

    EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(6); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(-1, L""); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(5, 2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.InsertAt(-1, L""); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
    EXPECT_EQ(6, a.GetSize());

    a.SetSize(2);
    EXPECT_EQ(L"x|x|", Joined(a));
    a.SetSize(3);
    EXPECT_TRUE(a[2].IsEmpty());
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());
}

TEST(CStringArray, CopiesAndAppends)
{
    CStringArray a;
    a.Add(L"1");
    a.Add(L"2");
    CStringArray b;
    b.Add(L"0");
    EXPECT_EQ(1, b.Append(a));
    EXPECT_EQ(L"0|1|2|", Joined(b));
    EXPECT_EQ(3, b.Append(b));
    EXPECT_EQ(L"0|1|2|0|1|2|", Joined(b));
    b.Copy(a);
    EXPECT_EQ(L"1|2|", Joined(b));
    b.InsertAt(1, &a);
    EXPECT_EQ(L"1|1|2|2|", Joined(b));
    b.Add(b[0]);   // an element of the array itself
    b.SetAtGrow(6, b[1]);
    EXPECT_EQ(L"1|1|2|2|1||1|", Joined(b));
}

TEST(CArray, NumbersStartAtZero)
{
    CByteArray bytes;
    bytes.SetSize(4);
    bytes[1] = 0xAB;
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0xAB, bytes.GetData()[1]);
    CDWordArray words;
    words.Add(7);
    words.SetSize(3);
    EXPECT_EQ(7u, words[0]);
    EXPECT_EQ(0u, words[2]);
    CPtrArray pointers;
    pointers.SetSize(2);
    EXPECT_EQ(nullptr, pointers[1]);
    EXPECT_EQ(nullptr, CByteArray().GetData());
}

TEST(CStringList, WalksFindsAndRemoves)
{
    CStringList l;
    l.AddTail(L"b");
    l.AddHead(L"a");
    POSITION c = l.AddTail(L"c");
    l.InsertBefore(c, L"b2");
    l.InsertAfter(c, L"d");
    EXPECT_EQ(L"a|b|b2|c|d|", Joined(l));
    EXPECT_EQ(5, l.GetCount());
    EXPECT_STREQ(L"a", l.GetHead());
    EXPECT_STREQ(L"d", l.GetTail());

    EXPECT_EQ(c, l.Find(L"c"));
    EXPECT_EQ(nullptr, l.Find(L"C"));
    EXPECT_EQ(nullptr, l.Find(L"a", l.GetHeadPosition()));   // search starts after the position
    EXPECT_STREQ(L"b2", l.GetAt(l.FindIndex(2)));
    EXPECT_EQ(nullptr, l.FindIndex(5));

    l.SetAt(c, L"C");
    l.RemoveAt(l.Find(L"b"));
    EXPECT_STREQ(L"a", l.RemoveHead());
    EXPECT_STREQ(L"d", l.RemoveTail());
    EXPECT_EQ(L"b2|C|", Joined(l));

    std::wstring backwards;
    for (POSITION pos = l.GetTailPosition(); pos;)
        backwards += std::wstring(l.GetPrev(pos));
    EXPECT_EQ(L"Cb2", backwards);

    l.AddTail(&l);
    EXPECT_EQ(L"b2|C|b2|C|", Joined(l));
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(nullptr, l.GetHeadPosition());
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveTail(); }));
    POSITION none = nullptr;
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetNext(none); }));
}

TEST(CMapStringToString, StoresLooksUpAndWalks)
{
    CMapStringToString m;
    m.SetAt(L"User-Agent", L"kv");
    m[L"Accept"] = L"text/xml";
    m.SetAt(L"accept", L"lower");   // keys are case-sensitive
    m.SetAt(L"User-Agent", L"kv2");
    EXPECT_EQ(3, m.GetCount());

    CString value;
    EXPECT_TRUE(m.Lookup(L"User-Agent", value));
    EXPECT_STREQ(L"kv2", value);
    EXPECT_FALSE(m.Lookup(L"user-agent", value));
    EXPECT_STREQ(L"kv2", value);   // untouched by a failed lookup
    EXPECT_TRUE(m[L"new"].IsEmpty());
    EXPECT_EQ(4, m.GetCount());

    EXPECT_TRUE(m.RemoveKey(L"new"));
    EXPECT_FALSE(m.RemoveKey(L"new"));

    std::map<std::wstring, std::wstring> seen;
    CString key;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        m.GetNextAssoc(pos, key, value);
        seen[std::wstring(key)] = std::wstring(value);
    }
    const std::map<std::wstring, std::wstring> expected = {
        {L"User-Agent", L"kv2"}, {L"Accept", L"text/xml"}, {L"accept", L"lower"}};
    EXPECT_EQ(expected, seen);

    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(nullptr, m.GetStartPosition());
    EXPECT_FALSE(m.Lookup(L"Accept", value));
}

TEST(CMapStringToPtr, ManyEntriesAndRemovalWhileWalking)
{
    CMapStringToPtr m;
    static int slots[1000];
    for (int i = 0; i < 1000; ++i) {
        CString key;
        key.Format(L"k%d", i);
        m.SetAt(key, &slots[i]);
    }
    EXPECT_EQ(1000, m.GetCount());
    void* found = nullptr;
    EXPECT_TRUE(m.Lookup(L"k765", found));
    EXPECT_EQ(&slots[765], found);

    int walked = 0;
    CString key;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        m.GetNextAssoc(pos, key, found);
        EXPECT_TRUE(m.RemoveKey(key));   // the entry just handed out may go
        ++walked;
    }
    EXPECT_EQ(1000, walked);
    EXPECT_EQ(0, m.GetCount());
}

} // namespace
