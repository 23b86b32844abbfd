// The transfer object: COM identity, its table as a Microsoft-built host sees it, boundary,
// mandant, request reset, the per-process host lists and the base progress operations.
#include "zel/KvHttpFile.h"

#include "logging/RecordingOutput.h"
#include "support/CStringPrinter.h"
#include "zel/KvGlobal.h"
#include "zel/KvSystemManager.h"

#include <gtest/gtest.h>

#include "app/CKorvaZELApp.h"
#include "support/ScopedSeam.h"

#include <new>
#include <string>
#include <vector>

namespace {

// A concrete transfer object, as the community object and the browser window make one.
class CTestHttpFile final : public CKvHttpFile
{
public:
    // The flag lives in the test, because the object is already gone when the test looks. A null
    // pointer means that no test asked to be told.
    ~CTestHttpFile()
    {
        if (destroyed)
            *destroyed = true;
    }
    // Slot 5 of the table. The tests hold it to this contract: flags of 0 run the destructor and
    // leave the memory alone, KV_DELETE_FREE also reaches the operator delete below, and the
    // result is the address of the whole object.
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override
    {
        return KvDestroy(this, flags);
    }
    // Counting the frees here lets a test tell destruction from freeing. The qualified call below
    // matters, since an unqualified delete function would find this one again and recurse.
    static void operator delete(void* memory)
    {
        ++s_frees;
        ::operator delete(memory);
    }

    // The assignment takes a reference of its own: a sink with a count of 1 stands at 2
    // afterwards. Attaching null gives that reference back.
    void AttachSink(IUnknown* sink) { m_pNotifySink = sink; }
    LONG BaseCount() const { return m_nRefCount; }

    using CKvHttpFile::m_arrExtraHeaders;
    using CKvHttpFile::m_strPostamble;
    using CKvHttpFile::m_strPreamble;

    bool* destroyed = nullptr;
    // Shared by the whole test program and not reset between tests, so a test notes the value
    // first and compares with that value plus one.
    static int s_frees;
};
int CTestHttpFile::s_frees = 0;

// Like the community object: a count of its own, its own progress bodies and its own
// virtual operations after the inherited table.
class CCommunityLike final : public CKvHttpFile
{
public:
    ~CCommunityLike()
    {
        if (destroyed)
            *destroyed = true;
    }
    // Overriding both counting operations moves the lifetime to m_nOwnCount. The base's counter
    // then stays at its initial 1, and the identity test checks that.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_nOwnCount)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count goes into a local because the object may be deleted before the return.
        // Reading the member again at that point would touch freed memory.
        const LONG count = ::InterlockedDecrement(&m_nOwnCount);
        if (count == 0)
            ScalarDeletingDestructor(KV_DELETE_FREE);
        return static_cast<ULONG>(count);
    }
    // The two progress bodies return different bases plus the percentage, so the result shows
    // which slot ran and that the argument arrived: 42 gives 0x12A here and 0x22A from the upload.
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile*, BYTE percent, BYTE) override { return 0x100 + percent; }
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile*, BYTE percent, BYTE) override { return 0x200 + percent; }
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override { return KvDestroy(this, flags); }
    // New virtual operations take the slots after the inherited ones. Both return their expected
    // index, so a shifted table shows up as a wrong number.
    virtual int STDMETHODCALLTYPE GetStartUrlSlot() { return 6; }
    virtual int STDMETHODCALLTYPE GetSiteUrl2Slot() { return 7; }

    LONG OwnCount() const { return m_nOwnCount; }
    LONG BaseCount() const { return m_nRefCount; }

    bool* destroyed = nullptr;

private:
    // Starts at 0, not at 1 like the base's counter: the first QueryInterface creates the first
    // reference, and the matching Release destroys the object.
    LONG m_nOwnCount = 0;
};

// Like the browser window: the transfer object is not the first base.
class CWindowLike
{
public:
    virtual ~CWindowLike() = default;
    virtual int WindowProc() { return 1; }
    int m_hWnd = 0;
};

// The order of the bases is the point. CWindowLike brings its own table pointer and a member, so
// the transfer part begins at a non-zero offset, and a call through its table has to adjust the
// object pointer back to the whole object.
class CBrowserLike final : public CWindowLike, public CKvHttpFile
{
public:
    ~CBrowserLike()
    {
        if (destroyed)
            *destroyed = true;
    }
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile*, BYTE, BYTE) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile*, BYTE, BYTE) override { return E_FAIL; }
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override { return KvDestroy(this, flags); }

    bool* destroyed = nullptr;
};

// The table as the host calls it: plain functions taking the object first.
using QueryFn = HRESULT(STDMETHODCALLTYPE*)(IKvNotifyStatus*, REFIID, void**);
using CountFn = ULONG(STDMETHODCALLTYPE*)(IKvNotifyStatus*);
using ProgressFn = HRESULT(STDMETHODCALLTYPE*)(IKvNotifyStatus*, CKvHttpFile*, BYTE, BYTE);
using DestroyFn = void*(STDMETHODCALLTYPE*)(IKvNotifyStatus*, unsigned int);
using IntFn = int(STDMETHODCALLTYPE*)(IKvNotifyStatus*);

// Calls an operation by table position, without the compiler's knowledge of the class. This works
// because a STDMETHODCALLTYPE member takes its object as the first argument of a plain function.
// The index is not checked, and the type given must match the slot's real signature.
template <class Fn>
Fn Slot(IKvNotifyStatus* object, int index)
{
    using AnyFn = void (*)();
    // The first pointer in an object with virtual operations is the address of its table. The
    // argument is therefore read as a pointer to a table pointer, and one dereference yields the
    // table.
    const AnyFn* table = *reinterpret_cast<const AnyFn* const*>(object);
    return reinterpret_cast<Fn>(table[index]);
}

// A plain progress sink that records its calls.
class CFakeSink final : public IKvNotifyStatus
{
public:
    struct Call { bool download; CKvHttpFile* source; BYTE percent; BYTE maximum; };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        // With answersStatus off the sink still answers IUnknown but no progress interface, which
        // is how a host object that cares nothing for progress looks to the transfer object.
        if (IsEqualIID(iid, IID_IUnknown) || (answersStatus && IsEqualIID(iid, IID_IKvNotifyStatus))) {
            *out = static_cast<IKvNotifyStatus*>(this);
            // COM hands out an interface together with a reference. The code that asked must
            // release it, and the tests check this by finding refs at 1 again.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }   // lives on the test's stack
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override
    {
        // The call is recorded before the answer is given, so a call that is answered with E_ABORT
        // is still visible to the test.
        calls.push_back({true, source, percent, maximum});
        return result;
    }
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override
    {
        calls.push_back({false, source, percent, maximum});
        return result;
    }
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int) override { return this; }

    // The initial 1 stands for the test's own hold on the sink. Release does not delete, so a
    // count that is off shows up as a number and not as a crash.
    ULONG refs = 1;
    bool answersStatus = true;
    HRESULT result = S_OK;
    std::vector<Call> calls;
};

// A richer sink that also sees the transfer state.
class CFakeSinkEx final : public IKvNotifyStatusEx
{
public:
    // The state is kept as a pointer, so the test can check that the sink was given the transfer
    // object's own state and not a copy of it.
    struct Call { CKvHttpFile* source; BYTE percent; BYTE maximum; CKvHttpFile::CTransferState* state; };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // The plain progress interface is refused here, so a call can reach this sink only if the
        // transfer object asks for the richer one.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKvNotifyStatusEx)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE OnNotifyStatusEx(CKvHttpFile* source, BYTE percent, BYTE maximum,
                                               CKvHttpFile::CTransferState* state) override
    {
        calls.push_back({source, percent, maximum, state});
        return result;
    }

    ULONG refs = 1;
    HRESULT result = S_OK;
    std::vector<Call> calls;
};

// Checks the shape 8-4-4-16, which is 35 characters and has one dash fewer than the usual GUID
// text of 36.
bool IsGuidText(const CString& text)
{
    if (text.GetLength() != 8 + 1 + 4 + 1 + 4 + 1 + 16)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t ch = text[i];
        const bool dash = (i == 8 || i == 13 || i == 18);
        // At 8, 13 and 18 the character must be a dash, elsewhere a hexadecimal digit in lower
        // case. An upper-case A therefore fails, as does a dash in the last group.
        if (dash ? ch != L'-' : !((ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f')))
            return false;
    }
    return true;
}

// A boundary source that yields no text, as when no GUID can be made. The constructor is expected
// to take the fixed digits instead.
CString FailingGuid()
{
    return CString();
}

std::vector<std::wstring> Items(const CStringList& list)
{
    std::vector<std::wstring> items;
    // GetNext returns the entry at pos and moves pos on, leaving null behind the tail. An empty
    // list has a null head position, so the loop does not run.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        items.emplace_back(static_cast<LPCWSTR>(list.GetNext(pos)));
    return items;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Identity and count

TEST(KvHttpFileIdentity, AnswersOnlyItsProgressInterface)
{
    CTestHttpFile file;
    for (const IID* iid : {&IID_IUnknown, &IID_IKvNotifyStatusEx, &IID_IDispatch}) {
        // Starts out non-null, so the check below proves that a refusal clears the pointer and
        // does not merely leave it as it was.
        void* out = &file;
        EXPECT_EQ(file.QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    // Even the supported interface is refused when there is no place to put it, and the count must
    // stay at 1 because nothing was handed out.
    EXPECT_EQ(file.QueryInterface(IID_IKvNotifyStatus, nullptr), E_NOINTERFACE);
    EXPECT_EQ(file.BaseCount(), 1);

    void* out = nullptr;
    ASSERT_EQ(file.QueryInterface(IID_IKvNotifyStatus, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKvNotifyStatus*>(&file));
    // The reference is left open. The object is a local and ends with its scope whatever the count
    // says, while a count of 0 would try to free stack memory.
    EXPECT_EQ(file.BaseCount(), 2);
}

TEST(KvHttpFileIdentity, CountStartsAtOneAndTheLastReleaseDeletes)
{
    bool destroyed = false;
    const int frees = CTestHttpFile::s_frees;
    CTestHttpFile* file = new CTestHttpFile;
    file->destroyed = &destroyed;
    EXPECT_EQ(file->AddRef(), 2u);
    EXPECT_EQ(file->Release(), 1u);
    EXPECT_FALSE(destroyed);
    // The pointer is dead after this line, so what follows reads just the test's own flag and the
    // static counter.
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CTestHttpFile::s_frees, frees + 1);
}

TEST(KvHttpFileIdentity, QueryInterfaceGrowsTheDerivedObjectsOwnCount)
{
    bool destroyed = false;
    CCommunityLike* community = new CCommunityLike;
    community->destroyed = &destroyed;
    EXPECT_EQ(community->OwnCount(), 0);

    IKvNotifyStatus* status = nullptr;
    // The inherited QueryInterface counts through the virtual AddRef. If it raised the base's
    // counter directly, the own count would stay 0 and the Release below would take it to -1
    // without destroying anything.
    ASSERT_EQ(community->QueryInterface(IID_IKvNotifyStatus, reinterpret_cast<void**>(&status)), S_OK);
    EXPECT_EQ(community->OwnCount(), 1);
    EXPECT_EQ(community->BaseCount(), 1);

    EXPECT_EQ(status->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

// ---------------------------------------------------------------------------------------------
// The table as a host built with Microsoft's compiler reads it

TEST(KvHttpFileTable, SlotsFollowMicrosoftsLayout)
{
    bool destroyed = false;
    CCommunityLike* community = new CCommunityLike;
    community->destroyed = &destroyed;
    IKvNotifyStatus* object = community;

    IKvNotifyStatus* status = nullptr;
    // Follow the own count through the slots: 0 becomes 1 here, 2 through slot 1, 1 through slot
    // 2, and 0 with the last Release at the end.
    ASSERT_EQ(Slot<QueryFn>(object, 0)(object, IID_IKvNotifyStatus, reinterpret_cast<void**>(&status)), S_OK);
    EXPECT_EQ(status, object);
    EXPECT_EQ(Slot<CountFn>(object, 1)(object), 2u);
    EXPECT_EQ(Slot<CountFn>(object, 2)(object), 1u);
    EXPECT_EQ(Slot<ProgressFn>(object, 3)(object, community, 42, 100), 0x100 + 42);
    EXPECT_EQ(Slot<ProgressFn>(object, 4)(object, community, 42, 100), 0x200 + 42);
    // The derived class's own operations follow the single destructor slot directly.
    EXPECT_EQ(Slot<IntFn>(object, 6)(object), 6);
    // A table with two destructor entries, as the Itanium C++ ABI emits them for a virtual
    // destructor, would push these operations on to 7 and 8.
    EXPECT_EQ(Slot<IntFn>(object, 7)(object), 7);

    EXPECT_FALSE(destroyed);
    EXPECT_EQ(Slot<CountFn>(object, 2)(object), 0u);   // Release at 0 goes through slot 5
    EXPECT_TRUE(destroyed);
}

TEST(KvHttpFileTable, SlotFiveDestroysAndFreesOnlyWhenAsked)
{
    bool destroyed = false;
    // Raw memory with the right alignment holds an object that must not be freed. A slot that
    // ignored its flags would hand a stack address to the heap.
    alignas(CTestHttpFile) unsigned char storage[sizeof(CTestHttpFile)];
    CTestHttpFile* inPlace = new (storage) CTestHttpFile;
    inPlace->destroyed = &destroyed;
    const int frees = CTestHttpFile::s_frees;
    IKvNotifyStatus* object = inPlace;
    EXPECT_EQ(Slot<DestroyFn>(object, 5)(object, 0), static_cast<void*>(storage));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CTestHttpFile::s_frees, frees);

    destroyed = false;
    CTestHttpFile* onHeap = new CTestHttpFile;
    onHeap->destroyed = &destroyed;
    object = onHeap;
    Slot<DestroyFn>(object, 5)(object, KV_DELETE_FREE);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CTestHttpFile::s_frees, frees + 1);
}

TEST(KvHttpFileTable, SlotFiveOfALaterBaseDestroysTheWholeObject)
{
    bool destroyed = false;
    CBrowserLike* browser = new CBrowserLike;
    browser->destroyed = &destroyed;
    IKvNotifyStatus* object = browser;
    void* const address = browser;
    // Guards the test itself: were the transfer part at offset 0, no pointer adjustment would be
    // needed and the checks below would prove nothing.
    ASSERT_NE(static_cast<void*>(object), address);
    EXPECT_EQ(Slot<ProgressFn>(object, 3)(object, browser, 10, 100), E_FAIL);
    // The address was saved beforehand, as the object no longer exists when the result is compared
    // with it.
    EXPECT_EQ(Slot<DestroyFn>(object, 5)(object, KV_DELETE_FREE), address);
    EXPECT_TRUE(destroyed);
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST(KvHttpFileInit, UserAgentOwnerAndDefaults)
{
    CTestHttpFile file;
    EXPECT_EQ(file.GetUserAgent(), CKvSystemManager::GetUserAgent());
    EXPECT_EQ(file.GetTransferState().m_pOwner, &file);
    EXPECT_EQ(file.GetMandant(), CString(L"korva"));
    EXPECT_EQ(file.GetTransferState().m_nPercent, 0u);
    EXPECT_TRUE(file.GetTransferState().m_strUrl.IsEmpty());
}

TEST(KvHttpFileInit, BoundaryIsANewGuidText)
{
    CTestHttpFile first;
    CTestHttpFile second;
    EXPECT_TRUE(IsGuidText(first.GetBoundary())) << static_cast<LPCWSTR>(first.GetBoundary());
    EXPECT_TRUE(IsGuidText(second.GetBoundary()));
    EXPECT_NE(first.GetBoundary(), second.GetBoundary());
}

TEST(KvHttpFileInit, BoundaryFallsBackWhenNoGuidCanBeMade)
{
    {
        // The boundary is made during construction, so the object has to be built while the seam
        // is in place. The second object below shows that the normal source is back once the block
        // ends.
        const ScopedSeam failing(CKvHttpFile::SetBoundarySource, FailingGuid);
        CTestHttpFile file;
        EXPECT_EQ(file.GetBoundary(), CString(L"119281817426312"));
    }
    CTestHttpFile file;
    EXPECT_TRUE(IsGuidText(file.GetBoundary()));
}

TEST(KvHttpFileInit, InstanceLockIsTracedUnderTheSourceFilesName)
{
    RecordingOutput out;
    C_BasicLog_Log log(&out);
    C_BasicLog_Log* const previous = g_pBasicLog;
    g_pBasicLog = &log;
    {
        // Built and destroyed while the recording log is installed, since both ends of the
        // instance lock's life are to be traced.
        CTestHttpFile file;
    }
    // Put back before log and out leave their scope, otherwise the global pointer would refer to a
    // dead local.
    g_pBasicLog = previous;

    int traced = 0;
    for (const auto& line : out.lines) {
        if (line.text.find(L"*locking* CONSTRUCTING") != std::wstring::npos) {
            EXPECT_NE(line.text.find(L"file=KvHttpFile.cpp, "), std::wstring::npos) << line.text;
            EXPECT_EQ(line.level, LOG_DEBUG4);
            ++traced;
        }
    }
    EXPECT_EQ(traced, 2);   // construction and destruction
}

TEST(KvHttpFileInit, RequestOptionsDefaults)
{
    const CKvHttpFile::CRequestOptions options;
    EXPECT_TRUE(options.m_strUserAgent.IsEmpty());
    EXPECT_EQ(options.m_strMandant, CString(L"korva"));
    EXPECT_TRUE(options.m_strService.IsEmpty());
    EXPECT_EQ(options.m_dwLanguageId, 0x407u);   // the test program's version resource
    EXPECT_EQ(options.m_bSendIfModifiedSince, 0u);
}

TEST(KvHttpFileInit, RequestOptionsTakeTheLanguageOfTheResourceLibrary)
{
    CString path = GetExeFilePath();
    path = path.Left(path.ReverseFind(L'\\') + 1) + L"kvhelpers_notrans.dll";
    const HMODULE library = ::LoadLibraryW(path);
    ASSERT_NE(library, nullptr);
    const HINSTANCE previous = AfxGetResourceHandle();
    // The options read the language while they are constructed. The handle is therefore switched
    // just around that line, and it is put back before the library is freed so that it does not
    // refer to an unloaded module.
    AfxSetResourceHandle(library);
    const CKvHttpFile::CRequestOptions options;
    AfxSetResourceHandle(previous);
    ::FreeLibrary(library);
    EXPECT_EQ(options.m_dwLanguageId, 0u);   // no translation entry
}

TEST(KvHttpFileInit, RequestOptionsTakeTheLanguageOfALibraryLoadedAsData)
{
    CKorvaZELApp app;
    const HINSTANCE previous = AfxGetResourceHandle();
    const HINSTANCE library = app.LoadResourceLibrary(L"korvazel_res-EN.dll");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    const CKvHttpFile::CRequestOptions options;
    AfxSetResourceHandle(previous);
    EXPECT_EQ(options.m_dwLanguageId, 0x409u);
}

// ---------------------------------------------------------------------------------------------
// Mandant and request reset

TEST(KvHttpFileMandant, LowerCaseWithKorvaForNothing)
{
    struct Case { LPCWSTR given; LPCWSTR stored; };
    // The last row needs more than ASCII lowering, since its first letter is an A with diaeresis.
    // The hexadecimal escapes end where they should because R and r are not hexadecimal digits.
    const Case cases[] = {
        {L"KoRvA-Pro", L"korva-pro"},
        {L"studio", L"studio"},
        {L"", L"korva"},
        {nullptr, L"korva"},
        {L"\x00C4RGER", L"\x00E4rger"},
    };
    CTestHttpFile file;
    for (const Case& c : cases) {
        // A known value goes in first, so the rows with empty and null text prove that korva is
        // written and not just left over.
        file.SetMandant(L"previous");
        file.SetMandant(c.given);
        EXPECT_EQ(file.GetMandant(), CString(c.stored)) << (c.given ? c.given : L"(null)");
    }
}

TEST(KvHttpFileReset, ResetRequestKeepsTheAddressAndIdentity)
{
    CTestHttpFile file;
    file.SetMandant(L"Studio");
    file.SetUserAgent(L"agent/1");
    const CString boundary = file.GetBoundary();

    // A reference into the object, taken before the reset and read after it: the reset changes the
    // state in place, so the reference stays good.
    CKvHttpFile::CTransferState& state = file.GetTransferState();
    state.m_strUrl = L"http://127.0.0.1:8080/upload";
    state.m_strFolder = L"C:\\Temp\\";
    state.m_strFileName = L"photo.jpg";
    state.m_RemoteStatus.m_size = 1234;
    state.m_RemoteStatus.m_attribute = 0x20;
    state.m_RemoteStatus.m_mtime = CTime(1700000000);
    wcscpy_s(state.m_RemoteStatus.m_szFullName, MAX_PATH, L"photo.jpg");
    state.m_nBytesDone = 600;
    state.m_nBytesTotal = 1234;
    // Matches the byte counts, as 600 of 1234 is 48.6 percent, cut to 48. The fields expected to
    // be cleared get non-default values first, otherwise their checks would pass without a reset.
    state.m_nPercent = 48;
    state.m_strTimeLeft = L"00:00:03";
    state.m_strRate = L"2 KB/s";
    file.m_strPreamble = L"--boundary\r\n";
    file.m_strPostamble = L"\r\n--boundary--\r\n";
    file.m_arrExtraHeaders.Add(L"X-Extra: 1");

    file.ResetRequest();

    EXPECT_EQ(state.m_pOwner, &file);
    EXPECT_EQ(state.m_strUrl, CString(L"http://127.0.0.1:8080/upload"));
    EXPECT_EQ(state.m_strFolder, CString(L"C:\\Temp\\"));
    EXPECT_EQ(file.GetUserAgent(), CString(L"agent/1"));
    EXPECT_EQ(file.GetBoundary(), boundary);
    EXPECT_EQ(file.GetMandant(), CString(L"studio"));

    EXPECT_TRUE(state.m_strFileName.IsEmpty());
    EXPECT_EQ(state.m_RemoteStatus.m_size, 0u);
    EXPECT_EQ(state.m_RemoteStatus.m_attribute, 0);
    EXPECT_EQ(state.m_RemoteStatus.m_mtime.GetTime(), 0);
    EXPECT_EQ(state.m_RemoteStatus.m_szFullName[0], L'\0');
    EXPECT_EQ(state.m_nBytesDone, 0u);
    EXPECT_EQ(state.m_nBytesTotal, 0u);
    EXPECT_EQ(state.m_nPercent, 0u);
    EXPECT_TRUE(state.m_strTimeLeft.IsEmpty());
    EXPECT_TRUE(state.m_strRate.IsEmpty());
    EXPECT_TRUE(file.m_strPreamble.IsEmpty());
    EXPECT_TRUE(file.m_strPostamble.IsEmpty());
    EXPECT_EQ(file.m_arrExtraHeaders.GetSize(), 0);
}

// ---------------------------------------------------------------------------------------------
// Per-process host lists

TEST(KvHttpFileHostLists, EmptiedWhenTheLastInstanceGoes)
{
    CStringList& reachable = CKvHttpFile::GetReachableHosts();
    CStringList& primed = CKvHttpFile::GetPrimedHosts();
    ASSERT_TRUE(reachable.IsEmpty());   // no instance outlives its test
    ASSERT_TRUE(primed.IsEmpty());

    CTestHttpFile* first = new CTestHttpFile;
    CTestHttpFile* second = new CTestHttpFile;
    reachable.AddHead(L"127.0.0.1");
    primed.AddTail(L"localhost");

    // One of two instances goes and the lists must survive, because the other may still rely on
    // them. Only the second Release brings the number of instances to 0 and empties them.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(Items(reachable), std::vector<std::wstring>{L"127.0.0.1"});
    EXPECT_EQ(Items(primed), std::vector<std::wstring>{L"localhost"});

    EXPECT_EQ(second->Release(), 0u);
    EXPECT_TRUE(reachable.IsEmpty());
    EXPECT_TRUE(primed.IsEmpty());

    // With this instance alive, the emptying below can only come from ClearHostLists.
    CTestHttpFile third;   // starts with empty lists
    reachable.AddHead(L"127.0.0.1");
    primed.AddTail(L"localhost");
    CKvHttpFile::ClearHostLists();
    EXPECT_TRUE(reachable.IsEmpty());
    EXPECT_TRUE(primed.IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Base progress operations

class KvHttpFileProgress : public ::testing::Test
{
protected:
    // The figures 7 and 9 and the null source differ from what the sinks are expected to see, so
    // passing the arguments through would be noticed.
    HRESULT Download() { return file.OnDownloadProgress(nullptr, 7, 9); }   // arguments are ignored
    HRESULT Upload() { return file.OnUploadProgress(nullptr, 7, 9); }

    CTestHttpFile file;
};

TEST_F(KvHttpFileProgress, WithoutSinkOrPercentageNothingIsCalled)
{
    file.GetTransferState().m_nPercent = 50;
    EXPECT_EQ(Download(), S_OK);
    EXPECT_EQ(Upload(), S_OK);

    CFakeSink sink;
    CFakeSinkEx sinkEx;
    // An answer other than S_OK makes a stray call visible in the result as well as in the
    // recorded calls.
    sink.result = sinkEx.result = E_ABORT;
    file.GetTransferState().m_nPercent = 0;
    // The two sinks share no other type, so the loop walks over IUnknown pointers. Attaching the
    // second sink gives back the reference on the first.
    for (IUnknown* attached : {static_cast<IUnknown*>(&sink), static_cast<IUnknown*>(&sinkEx)}) {
        file.AttachSink(attached);
        EXPECT_EQ(Download(), S_OK);
        EXPECT_EQ(Upload(), S_OK);
    }
    file.AttachSink(nullptr);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_TRUE(sinkEx.calls.empty());
    EXPECT_EQ(sink.refs, 1u);
    EXPECT_EQ(sinkEx.refs, 1u);
}

TEST_F(KvHttpFileProgress, PlainSinkGetsTheMatchingCallWithTheStatesFigures)
{
    CFakeSink sink;
    file.AttachSink(&sink);
    file.GetTransferState().m_nPercent = 64;

    EXPECT_EQ(Download(), S_OK);
    sink.result = E_ABORT;   // the sink's answer is the result, so it can abort
    EXPECT_EQ(Upload(), E_ABORT);

    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_TRUE(sink.calls[0].download);
    EXPECT_FALSE(sink.calls[1].download);
    for (const auto& call : sink.calls) {
        EXPECT_EQ(call.source, &file);
        EXPECT_EQ(call.percent, 64);
        EXPECT_EQ(call.maximum, 100);
    }
    // The sink is a local and dies before the fixture's file does. Detaching it here keeps the
    // file from releasing an object that no longer exists.
    file.AttachSink(nullptr);
    EXPECT_EQ(sink.refs, 1u);   // the interface asked for was given back
}

TEST_F(KvHttpFileProgress, ExSinkGetsBothCallsWithTheState)
{
    CFakeSinkEx sinkEx;
    file.AttachSink(&sinkEx);
    file.GetTransferState().m_nPercent = 100;
    // A success code other than S_OK shows that the sink's answer is handed on unchanged and not
    // reduced to success or failure.
    sinkEx.result = S_FALSE;

    EXPECT_EQ(Download(), S_FALSE);
    EXPECT_EQ(Upload(), S_FALSE);

    ASSERT_EQ(sinkEx.calls.size(), 2u);
    for (const auto& call : sinkEx.calls) {
        EXPECT_EQ(call.source, &file);
        EXPECT_EQ(call.percent, 100);
        EXPECT_EQ(call.maximum, 100);
        EXPECT_EQ(call.state, &file.GetTransferState());
    }
    file.AttachSink(nullptr);
    EXPECT_EQ(sinkEx.refs, 1u);
}

TEST_F(KvHttpFileProgress, SinkWithoutAProgressInterfaceIsNotCalled)
{
    CFakeSink sink;
    sink.answersStatus = false;
    sink.result = E_ABORT;
    file.AttachSink(&sink);
    file.GetTransferState().m_nPercent = 30;
    // No usable interface counts as success, so a transfer goes on when its sink does not
    // understand progress.
    EXPECT_EQ(Download(), S_OK);
    EXPECT_EQ(Upload(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
    file.AttachSink(nullptr);
}

TEST_F(KvHttpFileProgress, TheSinkIsReleasedWithTheObject)
{
    CFakeSink sink;
    {
        // The inner block ends the transfer object while the sink is still alive, so the count can
        // be read afterwards.
        CTestHttpFile other;
        other.AttachSink(&sink);
        EXPECT_EQ(sink.refs, 2u);
    }
    EXPECT_EQ(sink.refs, 1u);
}
