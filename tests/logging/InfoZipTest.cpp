#include "logging/CInfoZip.h"
#include "logging/LogFileTestSupport.h"
#include "support/ScopedCurrentDirectory.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using kvtest::FileExists;
using kvtest::LogTempFolder;
using kvtest::ReadBytes;
using kvtest::WriteBytes;

namespace {

// The stand-in library that CInfoZip loads from the test program's folder.
class StandInZip
{
public:
    StandInZip()
        : m_library(::LoadLibraryW(kvtest::BesideTestProgram(CInfoZip::kLibraryName).c_str()))
    {
        Reset(S_OK, FALSE);
    }
    ~StandInZip()
    {
        if (m_library)
            ::FreeLibrary(m_library);
    }
    StandInZip(const StandInZip&) = delete;
    StandInZip& operator=(const StandInZip&) = delete;

    bool Loaded() const { return m_library != nullptr; }
    void Reset(HRESULT result, BOOL nullInstance)
    {
        if (auto reset = Export<void (*)(HRESULT, BOOL)>("StandInReset"))
            reset(result, nullInstance);
    }
    std::wstring Calls() { return Export<const wchar_t* (*)()>("StandInCalls")(); }
    LONG LiveObjects() { return Export<LONG (*)()>("StandInLiveObjects")(); }

private:
    template <typename F>
    F Export(const char* name)
    {
        return reinterpret_cast<F>(::GetProcAddress(m_library, name));
    }
    HMODULE m_library;
};

class InfoZipTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_zip.Loaded()); }
    void TearDown() override { EXPECT_EQ(0, m_zip.LiveObjects()); }

    StandInZip m_zip;
    LogTempFolder m_dir;
    CInfoZip m_info;
};

std::wstring Wide(const CString& text)
{
    return std::wstring(static_cast<LPCWSTR>(text));
}

} // namespace

TEST_F(InfoZipTest, ZipAndUnzipRoundTripThroughTheLibrary)
{
    WriteBytes(m_dir.Path(L"app.CRP"), "enciphered bytes");
    const std::wstring archive = m_dir.Path(L"app.ZIP");
    const std::wstring file = m_dir.Path(L"app.CRP");
    LPCWSTR files[] = {file.c_str()};
    ASSERT_TRUE(m_info.Zip(archive.c_str(), files, 1));
    EXPECT_EQ(L"CreateZipInstance\nAdd(" + archive + L"|" + file + L"|1)\n", m_zip.Calls());
    ASSERT_EQ(1u, m_info.GetFiles().size());
    EXPECT_EQ(file, Wide(m_info.GetFiles()[0]));   // the second name outside mode 3
    EXPECT_EQ(0u, m_info.GetMode());              // OnEnd came

    ::DeleteFileW(file.c_str());
    m_zip.Reset(S_OK, FALSE);
    ASSERT_TRUE(m_info.Unzip(archive.c_str(), m_dir.Folder().c_str()));
    EXPECT_EQ(L"CreateZipInstance\nExtract(" + archive + L"|" + m_dir.Folder() + L")\n", m_zip.Calls());
    EXPECT_EQ("enciphered bytes", ReadBytes(file));
    ASSERT_EQ(1u, m_info.GetFiles().size());
    EXPECT_EQ(file, Wide(m_info.GetFiles()[0]));   // the first name in mode 3
}

// The entry keeps its name through packing and unpacking when neither it nor its folder can
// be spelt in the ANSI code page.
TEST_F(InfoZipTest, NamesOutsideTheAnsiCodePageRoundTrip)
{
    for (const kvtest::ScriptNames& names : kvtest::kNamesOutsideAnsi) {
        SCOPED_TRACE(names.script);
        const std::wstring folder = m_dir.Path(names.folder) + L"\\";
        const std::wstring file = folder + names.title + L".CRP", archive = folder + names.title + L".ZIP";
        WriteBytes(file, "enciphered bytes");
        LPCWSTR files[] = {file.c_str()};
        ASSERT_TRUE(m_info.Zip(archive.c_str(), files, 1));
        ASSERT_TRUE(::DeleteFileW(file.c_str()));
        ASSERT_TRUE(m_info.Unzip(archive.c_str(), folder.c_str()));
        EXPECT_EQ("enciphered bytes", ReadBytes(file));
        ASSERT_EQ(1u, m_info.GetFiles().size());
        EXPECT_EQ(file, Wide(m_info.GetFiles()[0]));
    }
}

TEST_F(InfoZipTest, WildcardEntryBecomesTheCurrentDirectory)
{
    wchar_t current[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring expected(current);
    if (expected.back() != L'\\')
        expected += L'\\';
    const std::wstring archive = m_dir.Path(L"all.zip");
    for (LPCWSTR entry : {L"*.*", L"*.*"}) {
        m_zip.Reset(S_OK, FALSE);
        LPCWSTR files[] = {entry};
        EXPECT_TRUE(m_info.Zip(archive.c_str(), files, 1));
        EXPECT_EQ(L"CreateZipInstance\nAdd(" + archive + L"|" + expected + L"*.*|1)\n", m_zip.Calls());
    }
}

TEST_F(InfoZipTest, SeveralEntriesArePassedAsTheyAre)
{
    WriteBytes(m_dir.Path(L"a.txt"), "a");
    WriteBytes(m_dir.Path(L"b.txt"), "b");
    const std::wstring a = m_dir.Path(L"a.txt"), b = m_dir.Path(L"b.txt"), archive = m_dir.Path(L"two.zip");
    LPCWSTR files[] = {a.c_str(), b.c_str()};
    EXPECT_TRUE(m_info.Zip(archive.c_str(), files, 2));
    EXPECT_EQ(L"CreateZipInstance\nAdd(" + archive + L"|" + a + L";" + b + L"|2)\n", m_zip.Calls());
    EXPECT_EQ(2u, m_info.GetFiles().size());
}

TEST_F(InfoZipTest, BadArgumentsFailWithoutTheLibrary)
{
    const std::wstring archive = m_dir.Path(L"x.zip");
    LPCWSTR files[] = {L""};
    EXPECT_FALSE(m_info.Zip(nullptr, files, 1));
    EXPECT_FALSE(m_info.Zip(L"", files, 1));
    EXPECT_FALSE(m_info.Zip(archive.c_str(), nullptr, 1));
    EXPECT_FALSE(m_info.Unzip(nullptr, L""));
    EXPECT_FALSE(m_info.Unzip(archive.c_str(), nullptr));
    EXPECT_FALSE(m_info.Unzip(archive.c_str(), m_dir.Folder().c_str()));   // no such archive
    EXPECT_EQ(L"", m_zip.Calls());
    EXPECT_FALSE(m_info.Zip(archive.c_str(), files, 1));                    // empty entry
    EXPECT_EQ(L"CreateZipInstance\n", m_zip.Calls());
}

TEST_F(InfoZipTest, FailuresOfTheLibraryGiveFalse)
{
    WriteBytes(m_dir.Path(L"f.log"), "x");
    const std::wstring archive = m_dir.Path(L"f.zip"), file = m_dir.Path(L"f.log");
    LPCWSTR files[] = {file.c_str()};
    m_zip.Reset(E_FAIL, FALSE);
    EXPECT_FALSE(m_info.Zip(archive.c_str(), files, 1));
    m_zip.Reset(S_OK, TRUE);
    EXPECT_FALSE(m_info.Zip(archive.c_str(), files, 1));
    EXPECT_FALSE(m_info.Unzip(archive.c_str(), m_dir.Folder().c_str()));
    // A library elsewhere is never looked for through the search path.
    const ScopedSeam libraryFolder(CInfoZip::SetLibraryFolder, m_dir.Folder().c_str());
    m_zip.Reset(S_OK, FALSE);
    EXPECT_FALSE(m_info.Zip(archive.c_str(), files, 1));
    EXPECT_EQ(L"", m_zip.Calls());
}

TEST_F(InfoZipTest, ArchiveWithoutFolderIsLookedForInTheDestination)
{
    WriteBytes(m_dir.Path(L"inner.log"), "inner");
    const std::wstring archive = m_dir.Path(L"named.zip"), file = m_dir.Path(L"inner.log");
    LPCWSTR files[] = {file.c_str()};
    ASSERT_TRUE(m_info.Zip(archive.c_str(), files, 1));
    m_zip.Reset(S_OK, FALSE);
    // The library gets the name as passed in; the stand-in reads it from the current directory.
    BOOL found = FALSE, missing = FALSE;
    {
        const kvtest::ScopedCurrentDirectory here(m_dir.Folder());
        found = m_info.Unzip(L"named.zip", m_dir.Folder().c_str());
        missing = m_info.Unzip(L"other.zip", m_dir.Folder().c_str());
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(missing);
    EXPECT_EQ(L"CreateZipInstance\nExtract(named.zip|" + m_dir.Folder() + L")\n", m_zip.Calls());
}

TEST_F(InfoZipTest, EmptyDestinationIsTheCurrentDirectoryAndMissingFoldersAreMade)
{
    WriteBytes(m_dir.Path(L"c.log"), "c");
    const std::wstring archive = m_dir.Path(L"c.zip"), file = m_dir.Path(L"c.log");
    LPCWSTR files[] = {file.c_str()};
    ASSERT_TRUE(m_info.Zip(archive.c_str(), files, 1));
    ::DeleteFileW(file.c_str());
    BOOL unpacked = FALSE;
    {
        const kvtest::ScopedCurrentDirectory here(m_dir.Folder());
        unpacked = m_info.Unzip(archive.c_str(), L"");
    }
    EXPECT_TRUE(unpacked);
    EXPECT_EQ("c", ReadBytes(file));

    const std::wstring deep = m_dir.Path(L"d1\\d2");
    EXPECT_TRUE(m_info.Unzip(archive.c_str(), deep.c_str()));
    EXPECT_EQ("c", ReadBytes(deep + L"\\c.log"));
}

TEST_F(InfoZipTest, RelativeDestinationIsTakenFromTheCurrentDirectory)
{
    WriteBytes(m_dir.Path(L"r.log"), "r");
    const std::wstring archive = m_dir.Path(L"r.zip"), file = m_dir.Path(L"r.log");
    LPCWSTR files[] = {file.c_str()};
    ASSERT_TRUE(m_info.Zip(archive.c_str(), files, 1));
    m_zip.Reset(S_OK, FALSE);
    BOOL unpacked = FALSE;
    {
        const kvtest::ScopedCurrentDirectory here(m_dir.Folder());
        unpacked = m_info.Unzip(archive.c_str(), L"out\\sub");
    }
    EXPECT_TRUE(unpacked);
    EXPECT_EQ("r", ReadBytes(m_dir.Path(L"out\\sub\\r.log")));
    EXPECT_EQ(L"CreateZipInstance\nExtract(" + archive + L"|" + m_dir.Folder() + L"out\\sub\\)\n", m_zip.Calls());
}

TEST_F(InfoZipTest, QueryInterfaceAnswersOnlyTheCallback)
{
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, m_info.QueryInterface(IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_NOINTERFACE, m_info.QueryInterface(IID_IKvZipCallback, nullptr));
    ASSERT_EQ(S_OK, m_info.QueryInterface(IID_IKvZipCallback, &object));
    EXPECT_EQ(static_cast<IKvZipCallback*>(&m_info), object);
    EXPECT_EQ(1u, m_info.Release());   // back to the object's own reference
}

TEST_F(InfoZipTest, OnFileTakesTheNameByModeAndSkipsEmptyOnes)
{
    m_info.OnBegin(3);
    m_info.OnFile(L"first", L"second");
    m_info.OnFile(L"", L"x");
    m_info.OnBegin(1);
    m_info.OnFile(L"first", L"second");
    m_info.OnFile(L"y", nullptr);
    ASSERT_EQ(2u, m_info.GetFiles().size());
    EXPECT_EQ(L"first", Wide(m_info.GetFiles()[0]));
    EXPECT_EQ(L"second", Wide(m_info.GetFiles()[1]));
    EXPECT_TRUE(m_info.Reset());
    EXPECT_TRUE(m_info.GetFiles().empty());
}

TEST_F(InfoZipTest, ProgressDispatchesWaitingMessages)
{
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_USER + 7, 0, 0);
    EXPECT_EQ(S_OK, m_info.OnProgress(1));
    MSG message;
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_USER + 7, WM_USER + 7, PM_REMOVE));
}

TEST(InfoZipLifetimeTest, ReleaseOfTheLastReferenceDeletesTheObject)
{
    CInfoZip* info = new CInfoZip();
    info->AddRef();
    EXPECT_EQ(1u, info->Release());
    EXPECT_EQ(0u, info->Release());   // deleted; a leak or double free would show under checks
}

namespace {

template <typename F>
F Slot(IKvZipCallback* callback, int index)
{
    void** const table = *reinterpret_cast<void***>(callback);
    F function;
    memcpy(&function, &table[index], sizeof(function));
    return function;
}

} // namespace

// The library, built with Microsoft's compiler, calls the callback by slot number.
TEST_F(InfoZipTest, CallbackSlotsAreInTheirOrder)
{
    IKvZipCallback* callback = &m_info;
    using OnBeginSlot = HRESULT(STDMETHODCALLTYPE*)(IKvZipCallback*, DWORD);
    using OnProgressSlot = HRESULT(STDMETHODCALLTYPE*)(IKvZipCallback*, ULONGLONG);
    using OnEndSlot = HRESULT(STDMETHODCALLTYPE*)(IKvZipCallback*);
    using OnFileSlot = HRESULT(STDMETHODCALLTYPE*)(IKvZipCallback*, LPCWSTR, LPCWSTR);
    static_assert(sizeof(IKvZipCallback) == sizeof(void*), "an interface is its table pointer alone");
    EXPECT_EQ(S_OK, Slot<OnBeginSlot>(callback, 3)(callback, 3));
    EXPECT_EQ(3u, m_info.GetMode());
    EXPECT_EQ(S_OK, Slot<OnProgressSlot>(callback, 4)(callback, 1));
    EXPECT_EQ(S_OK, Slot<OnFileSlot>(callback, 6)(callback, L"one", L"two"));
    EXPECT_EQ(S_OK, Slot<OnEndSlot>(callback, 5)(callback));
    EXPECT_EQ(0u, m_info.GetMode());
    ASSERT_EQ(1u, m_info.GetFiles().size());
    EXPECT_EQ(L"one", Wide(m_info.GetFiles()[0]));
}
