// What the library throws ends at the host's edge as the operation's failure answer.
#include "classlib/KvHostCall.h"
#include "classlib/classlib.h"
#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

// Pairs something that throws with the HRESULT it must turn into.
struct ThrowCase {
    const char* what;
    std::function<void()> raise;
    HRESULT result;
};

TEST(KvHostCall, EachThrownKindGivesItsResult)
{
    const ThrowCase cases[] = {
        {"memory exception", [] { AfxThrowMemoryException(); }, E_OUTOFMEMORY},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"invalid argument", [] { AfxThrowInvalidArgException(); }, E_INVALIDARG},
        {"file exception", [] { AfxThrowFileException(CFileException::diskFull); }, E_FAIL},
        {"anything else", [] { throw 42; }, E_FAIL},
        {"a string that cannot be made", [] { ScopedAllocationFailure fail; CString text(L"abc"); }, E_OUTOFMEMORY},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The four calls cover the forms of KvHostCall: a body returning an HRESULT, a body
        // returning nothing, and two with a failure value given first. In the last two that value
        // is the answer whatever was thrown, and the HRESULT of the table plays no part.
        EXPECT_EQ(KvHostCall([&] { c.raise(); return S_OK; }), c.result);
        EXPECT_EQ(KvHostCall([&] { c.raise(); }), c.result);
        EXPECT_EQ(KvHostCall(FALSE, [&] { c.raise(); return TRUE; }), FALSE);
        EXPECT_EQ(KvHostCall<void*>(nullptr, [&]() -> void* { c.raise(); return nullptr; }), nullptr);
    }
}

TEST(KvHostCall, WithoutAThrowTheBodysResult)
{
    // Success and failure codes of the body pass through unchanged; S_FALSE does not become S_OK.
    // A body without a result counts as S_OK.
    EXPECT_EQ(KvHostCall([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(KvHostCall([] { return E_ABORT; }), E_ABORT);
    EXPECT_EQ(KvHostCall([] {}), S_OK);
    EXPECT_EQ(KvHostCall(FALSE, [] { return TRUE; }), TRUE);
    EXPECT_EQ(KvHostCall(CString(), [] { return CString(L"kept"); }), L"kept");
}

TEST(KvHostCall, HeapExceptionsAreReleased)
{
    // Deleted exactly once: a second delete or none would show in the count.
    static int s_live = 0;
    // The constructor and destructor keep s_live equal to the number of living exceptions. The
    // counter is static because a local struct cannot use the function's automatic variables.
    struct Counted : CSimpleException {
        Counted() : CSimpleException(L"counted") { ++s_live; }
        ~Counted() override { --s_live; }
    };
    EXPECT_EQ(KvHostCall([] { throw new Counted; }), E_FAIL);
    EXPECT_EQ(s_live, 0);
}

TEST(AllocationFailureSeam, FailsStringAllocationsFromTheNthOn)
{
    // With 2 the first string allocation still succeeds and the second fails, so Failed reports 1
    // and the first string keeps its text.
    ScopedAllocationFailure fail(2);
    CString first(L"one");
    bool thrown = false;
    try {
        CString second(L"two");
    } catch (CMemoryException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(fail.Failed(), 1);
    EXPECT_EQ(first, L"one");
}

} // namespace
