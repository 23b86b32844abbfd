// The table-driven QueryInterface and the reference count of hand-written COM objects.
#include "classlib/CKvRefCount.h"
#include "classlib/KvQueryInterface.h"
#include "classlib/classlib.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The two interfaces have differently numbered answers, 1 and 2, so a call through the wrong one
// is noticed.
struct IFirst : public IUnknown
{
    virtual int STDMETHODCALLTYPE First() = 0;
};
struct ISecond : public IUnknown
{
    virtual int STDMETHODCALLTYPE Second() = 0;
};

// The three identifiers differ in their last byte alone, so a lookup that compared less than the
// whole value would mix them up.
constexpr IID kIidFirst = {0x6a1f3c10, 0x2b7d, 0x4e51, {0x9c, 0x11, 0x0a, 0x42, 0x7e, 0x90, 0x13, 0x01}};
constexpr IID kIidSecond = {0x6a1f3c10, 0x2b7d, 0x4e51, {0x9c, 0x11, 0x0a, 0x42, 0x7e, 0x90, 0x13, 0x02}};
constexpr IID kIidOther = {0x6a1f3c10, 0x2b7d, 0x4e51, {0x9c, 0x11, 0x0a, 0x42, 0x7e, 0x90, 0x13, 0x03}};

// Two interfaces on one count; the second one does not start at the object's address.
class CTwoFaces final : public IFirst, public ISecond
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // IUnknown is reached through IFirst because the class has two IUnknown bases and a direct
        // conversion would be ambiguous. Using the same base each time also keeps one stable
        // identity pointer, as COM requires.
        static const KvInterfaceEntry table[] = {
            KvInterfaceEntryOf<CTwoFaces, IFirst>(IID_IUnknown),
            KvInterfaceEntryOf<CTwoFaces, IFirst>(kIidFirst),
            KvInterfaceEntryOf<CTwoFaces, ISecond>(kIidSecond),
        };
        return KvQueryInterface(this, table, iid, out, noOut);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return count.AddRef(); }
    // Reaching zero deletes nothing here, since the tests keep their objects on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return count.Release(); }
    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Second() override { return 2; }

    // Starts at 1 for the creator's own reference, so a successful query makes it 2.
    CKvRefCount count{1};
    // The answer to a query without an output pointer; a member, so that a test can change it for
    // one object.
    HRESULT noOut = E_POINTER;
};

TEST(KvQueryInterface, EachTableEntryGivesItsInterfaceWithAReference)
{
    CTwoFaces object;
    struct Case {
        const char* what;
        const IID* iid;
        void* expected;
    };
    // The expected addresses come from static_cast to the exact base, because the conversion to
    // void* keeps whatever address it is given and would hide a missing adjustment.
    const Case cases[] = {
        {"IUnknown", &IID_IUnknown, static_cast<IUnknown*>(static_cast<IFirst*>(&object))},
        {"first", &kIidFirst, static_cast<IFirst*>(&object)},
        {"second", &kIidSecond, static_cast<ISecond*>(&object)},
    };
    // Makes sure that the second interface really lies at another address; otherwise an entry with
    // a wrong offset would pass.
    ASSERT_NE(static_cast<void*>(static_cast<ISecond*>(&object)), static_cast<void*>(&object));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LONG before = object.count;
        void* out = nullptr;
        EXPECT_EQ(object.QueryInterface(*c.iid, &out), S_OK);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(static_cast<LONG>(object.count), before + 1);
        // Gives back the reference the query added, so that each case starts from a count of 1.
        if (out)
            static_cast<IUnknown*>(out)->Release();
    }
    void* second = nullptr;
    ASSERT_EQ(object.QueryInterface(kIidSecond, &second), S_OK);
    // Calling through the pointer shows that it leads to the right virtual table, which comparing
    // addresses does not.
    EXPECT_EQ(static_cast<ISecond*>(second)->Second(), 2);
    static_cast<ISecond*>(second)->Release();
}

TEST(KvQueryInterface, AnIidOutsideTheTableIsRefusedAndClearsTheOutput)
{
    CTwoFaces object;
    // Starts out non-null so that the clearing can be seen.
    void* out = &object;
    EXPECT_EQ(object.QueryInterface(kIidOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(static_cast<LONG>(object.count), 1);
}

TEST(KvQueryInterface, NoOutputGetsTheObjectsOwnAnswer)
{
    CTwoFaces object;
    EXPECT_EQ(object.QueryInterface(kIidFirst, nullptr), E_POINTER);
    object.noOut = E_NOINTERFACE;
    EXPECT_EQ(object.QueryInterface(kIidFirst, nullptr), E_NOINTERFACE);
    // Neither refused call may add a reference, as the caller received no pointer to release.
    EXPECT_EQ(static_cast<LONG>(object.count), 1);
}

TEST(CKvRefCount, ReleaseTellsWhenTheLastReferenceWent)
{
    CKvRefCount count(1);
    EXPECT_EQ(count.AddRef(), 2u);
    EXPECT_EQ(count.Release(), 1u);
    EXPECT_EQ(count.Release(), 0u);
    count.Reset(3);
    EXPECT_EQ(static_cast<LONG>(count), 3);
}

TEST(CKvRefCount, TheObjectIsDestroyedOnceWhenTheLastReferenceGoes)
{
    // The callable passed to Release runs when the count reaches zero: 2 to 1 leaves destroyed at
    // 0, and 1 to 0 makes it 1.
    CKvRefCount count(2);
    int destroyed = 0;
    const auto destroy = [&destroyed] { ++destroyed; };
    EXPECT_EQ(count.Release(destroy), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(count.Release(destroy), 0u);
    EXPECT_EQ(destroyed, 1);
}

// Threads that add and give back references at once leave the count where it started.
TEST(CKvRefCount, ConcurrentReferencesLoseNoCount)
{
    // Every round adds two references and releases one, a net gain of 1. Four threads of 20000
    // rounds add 80000 to the initial 1, so the end value must be 80001; a lost update would
    // change it.
    CKvRefCount count(1);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&count] {
            for (int i = 0; i < kRounds; ++i) {
                count.AddRef();
                count.AddRef();
                count.Release();
            }
        });
    }
    // All threads must have finished before the count is read, and before the locals they refer to
    // go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(static_cast<LONG>(count), 1 + kThreads * kRounds);
}

} // namespace
