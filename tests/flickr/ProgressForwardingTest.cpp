// Transfer progress handed on to the host's progress sink, or the message queue pumped when
// there is none.
#include "CommunityFixture.h"

#include "app/ScopedResourceLibrary.h"
#include "zel/KvGlobal.h"

namespace {

using ProgressForwarding = CommunityFixture;

void SetState(CKvCommunityBase& object)
{
    CKvHttpFile::CTransferState& state = object.GetTransferState();
    state.m_strFileName = L"photo.jpg";
    state.m_nBytesDone = 1536;
    state.m_nBytesTotal = 3 * 1048576;
    state.m_nPercent = 42;
    state.m_strTimeLeft = L"00:01:07";
}

TEST_F(ProgressForwarding, WithoutASinkTheMessagesAreDispatched)
{
    CommunityRef object(Create(&host));
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 7, 0, 0));
    EXPECT_EQ(object->OnUploadProgress(object.get(), 10, 100), S_OK);
    MSG message;
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_APP + 7, WM_APP + 7, PM_NOREMOVE));
    EXPECT_TRUE(host.progress.empty());
}

TEST_F(ProgressForwarding, TheSinkGetsThePercentThenTheTextOfTheObjectsOwnState)
{
    ScopedResourceLibrary english(L"korvazel_res-EN.dll");
    ASSERT_TRUE(english.Loaded());
    CommunityRef object(Create(&host));
    SetState(*object.get());
    object->SetProgressSink(&host);

    const ULONGLONG done = 1536;
    const ULONGLONG total = 3 * 1048576;
    const std::wstring text = L"text Uploading: photo.jpg - " + std::wstring(FormatByteSize(&done)) + L" of " +
                              std::wstring(FormatByteSize(&total)) + L", 00:01:07 left";
    // The arguments are not what is reported.
    EXPECT_EQ(object->OnUploadProgress(nullptr, 99, 100), S_OK);
    EXPECT_EQ(object->OnDownloadProgress(nullptr, 1, 100), S_OK);
    const std::vector<std::wstring> expected = {L"percent 42", text, L"percent 42", text};
    EXPECT_EQ(host.progress, expected);
}

TEST_F(ProgressForwarding, TheSinksAnswerToThePercentIsTheResult)
{
    ScopedResourceLibrary english(L"korvazel_res-EN.dll");
    CommunityRef object(Create(&host));
    SetState(*object.get());
    object->SetProgressSink(&host);
    host.percentResult = E_ABORT;
    EXPECT_EQ(object->OnUploadProgress(object.get(), 0, 100), E_ABORT);
    EXPECT_EQ(host.progress, std::vector<std::wstring>{L"percent 42"});   // no text after the refusal
}

// A sink that refused once is asked nothing more until another sink (or the same one again, for
// the next upload) is set: each later call answers its refusal.
TEST_F(ProgressForwarding, ASinkThatRefusedHearsNoMoreProgress)
{
    ScopedResourceLibrary english(L"korvazel_res-EN.dll");
    CommunityRef object(Create(&host));
    SetState(*object.get());
    object->SetProgressSink(&host);
    host.refusePercentCall = 1;
    EXPECT_EQ(object->OnUploadProgress(object.get(), 42, 100), E_ABORT);
    object->GetTransferState().m_nPercent = 100;
    EXPECT_EQ(object->OnUploadProgress(object.get(), 100, 100), E_ABORT);
    EXPECT_EQ(object->OnDownloadProgress(object.get(), 100, 100), E_ABORT);
    EXPECT_EQ(host.progress, std::vector<std::wstring>{L"percent 42"});

    object->SetProgressSink(nullptr);
    object->SetProgressSink(&host);
    EXPECT_EQ(object->OnUploadProgress(object.get(), 100, 100), S_OK);
    ASSERT_EQ(host.progress.size(), 3u);
    EXPECT_EQ(host.progress[1], L"percent 100");
}

TEST_F(ProgressForwarding, WithoutItsStringsTheProgressFailsTheTransferWithoutAThrow)
{
    AfxSetResourceHandle(AfxGetInstanceHandle());   // the test program has no such strings
    CommunityRef object(Create(&host));
    object->SetProgressSink(&host);
    HRESULT upload = S_OK;
    HRESULT download = S_OK;
    EXPECT_NO_THROW(upload = object->OnUploadProgress(object.get(), 0, 100));
    EXPECT_NO_THROW(download = object->OnDownloadProgress(object.get(), 0, 100));
    // A failure ends the transfer; the missing format is an invalid argument.
    EXPECT_EQ(upload, E_INVALIDARG);
    EXPECT_EQ(download, E_INVALIDARG);
    EXPECT_TRUE(host.progress.empty());
}

TEST_F(ProgressForwarding, TheSinkIsHeldUntilReleased)
{
    CommunityRef object(Create(&host));
    const ULONG before = host.references;
    object->SetProgressSink(&host);
    EXPECT_EQ(host.references, before + 1);
    object->SetProgressSink(nullptr);
    EXPECT_EQ(host.references, before);
}

} // namespace
