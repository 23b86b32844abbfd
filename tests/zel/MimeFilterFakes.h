#pragma once
// Test support for the MIME filter: the next protocol that delivers a body in chunks, the
// outgoing sink, the bind information, and an owner that records what the filter tells it.
#include "classlib/classlib.h"
#include "zel/IKvNotifyEvents.h"

#include <urlmon.h>

#include <map>
#include <string>
#include <vector>

// Reference counting for the fakes; they live on the test's stack and are never deleted by COM.
template <class Base>
class StackCom : public Base
{
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    LONG refs = 1;

protected:
    HRESULT Answer(REFIID iid, REFIID own, void** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != own)
            return E_NOINTERFACE;
        *out = static_cast<Base*>(this);
        AddRef();
        return S_OK;
    }
};

// Delivers the body in the chunk sizes asked for (the filter asks for 1,024 bytes at most);
// pendingAt: the read of that index answers E_PENDING once.
class FakeNextProtocol : public StackCom<IInternetProtocol>
{
public:
    std::string body;
    int pendingAt = -1;
    HRESULT failure = S_OK;   // answered by every read when set
    bool stalls = false;      // every read answers S_OK with no bytes
    int reads = 0;
    int terminated = 0;
    int continued = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, IID_IInternetProtocol, out);
    }
    HRESULT STDMETHODCALLTYPE Start(LPCWSTR, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA*) override { ++continued; return S_OK; }
    HRESULT STDMETHODCALLTYPE Abort(HRESULT, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Terminate(DWORD) override { ++terminated; return S_OK; }
    HRESULT STDMETHODCALLTYPE Suspend() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Resume() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        const int index = reads++;
        *read = 0;
        if (failure != S_OK)
            return failure;
        if (index == pendingAt)
            return E_PENDING;
        if (stalls)
            return S_OK;
        const ULONG count = static_cast<ULONG>(std::min<size_t>(size, body.size() - position));
        memcpy(buffer, body.data() + position, count);
        position += count;
        *read = count;
        return position >= body.size() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnlockRequest() override { return S_OK; }

private:
    size_t position = 0;
};

class FakeOutgoingSink : public StackCom<IInternetProtocolSink>
{
public:
    std::vector<std::pair<ULONG, std::wstring>> progress;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, IID_IInternetProtocolSink, out);
    }
    HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override
    {
        progress.emplace_back(status, text ? text : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReportResult(HRESULT, DWORD, LPCWSTR) override { return S_OK; }
};

// Bind strings by kind; every BINDINFO handed out carries a counted object that
// ReleaseBindInfo releases.
class FakeBindInfo : public StackCom<IInternetBindInfo>
{
public:
    std::map<ULONG, std::wstring> strings;
    DWORD verb = BINDVERB_GET;
    StackCom<IUnknown>* tracked = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, IID_IInternetBindInfo, out);
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        *flags = 0;
        const ULONG size = info->cbSize;
        memset(info, 0, size);
        info->cbSize = size;
        info->dwBindVerb = verb;
        if (tracked) {
            tracked->AddRef();
            info->pUnk = tracked;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindString(ULONG kind, LPOLESTR* out, ULONG count, ULONG* fetched) override
    {
        *fetched = 0;
        const auto found = strings.find(kind);
        if (found == strings.end() || count == 0)
            return S_FALSE;
        const size_t bytes = (found->second.size() + 1) * sizeof(wchar_t);
        out[0] = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
        memcpy(out[0], found->second.c_str(), bytes);
        *fetched = 1;
        return S_OK;
    }
};

class TrackedUnknown : public StackCom<IUnknown>
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return Answer(iid, IID_IUnknown, out); }
};

// The owner: IKvNotifyMimeEvents, and IKvMimeDataSink when dataSink is set.
class RecordingMimeOwner : public StackCom<IKvMimeDataSink>
{
public:
    bool dataSink = false;
    HRESULT beginAnswer = S_OK;
    HRESULT progressAnswer = S_OK;
    HRESULT beginDataAnswer = E_NOTIMPL;
    HRESULT writeDataAnswer = E_NOTIMPL;
    HRESULT endDataAnswer = E_FAIL;

    std::vector<std::wstring> events;          // in order, e.g. L"Begin 0", L"Progress 1024/0", L"End 1"
    std::vector<ULONGLONG> progressDone;
    std::wstring documentXml;
    std::wstring documentUrl;
    std::string data;
    int documents = 0;
    int dataCalls = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IKvNotifyMimeEvents || (dataSink && iid == IID_IKvMimeDataSink))
            return Answer(iid, iid, out);
        return Answer(iid, IID_IUnknown, out);
    }
    HRESULT STDMETHODCALLTYPE NotifyXMLDocument(CString url, IXMLDOMDocument* document) override
    {
        ++documents;
        documentUrl = url.GetString();
        CComBSTR xml;
        if (document && SUCCEEDED(document->get_xml(&xml)) && xml)
            documentXml.assign(xml, xml.Length());
        events.push_back(L"Document");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyData(CString, const BYTE* bytes, ULONGLONG size) override
    {
        ++dataCalls;
        data.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        events.push_back(L"Data " + std::to_wstring(size));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyProgress(CString, ULONGLONG done, ULONGLONG total) override
    {
        progressDone.push_back(done);
        events.push_back(L"Progress " + std::to_wstring(done) + L"/" + std::to_wstring(total));
        return progressAnswer;
    }
    HRESULT STDMETHODCALLTYPE NotifyBegin(CString, ULONGLONG total, CStringArray* headers) override
    {
        events.push_back(L"Begin " + std::to_wstring(total) + (headers && headers->GetSize() ? L" headers" : L""));
        return beginAnswer;
    }
    HRESULT STDMETHODCALLTYPE NotifyEnd(BOOL done) override
    {
        events.push_back(done ? L"End 1" : L"End 0");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginData(LPCWSTR) override { events.push_back(L"BeginData"); return beginDataAnswer; }
    HRESULT STDMETHODCALLTYPE EndData() override { events.push_back(L"EndData"); return endDataAnswer; }
    HRESULT STDMETHODCALLTYPE WriteData(const BYTE* bytes, ULONG length) override
    {
        if (writeDataAnswer == S_OK)
            taken.append(reinterpret_cast<const char*>(bytes), length);
        return writeDataAnswer;
    }
    std::string taken;

    int Count(const std::wstring& event) const
    {
        int count = 0;
        for (const std::wstring& e : events)
            count += e == event;
        return count;
    }
};
