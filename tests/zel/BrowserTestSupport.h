/*
 * Plays the browser control's part for a test and keeps what the tested code did with it.
 * FakeBrowser hands out the FakeDocument a test assigns to it, and both note their calls in plain
 * members that the test reads afterwards. FireEvent works the other way and calls the event sink
 * of a control's site. PumpUntil keeps the thread's messages moving while a test waits for an
 * effect. LocalHttpListener serves on a thread of its own, so its request list is guarded by a
 * mutex, while the fakes' records have no lock.
 */
#pragma once
// Test support for the browser host window and the login dialog: fakes of the control and its
// document, the control's events as it would send them, a message pump with a bound, and a
// local HTTP listener that records the requests it gets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "classlib/COleControlSite.h"
#include "classlib/CWnd.h"
#include "support/FakeHtmlDocumentBase.h"
#include "support/FakeWebBrowserBase.h"
#include "support/TestTimes.h"
#include "zel/KvWebbrowser.h"

#include <mshtmhst.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvbrowser {

// ICustomDoc of a fake document: records the handlers set on it.
class FakeCustomDoc : public ICustomDoc
{
public:
    // Refuses every interface, IUnknown included, and clears the result first, as COM asks of a
    // failed query.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the object is a member of FakeDocument and lives as long as that does, so no
    // Release may delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetUIHandler(IDocHostUIHandler* handler) override
    {
        // A null handler is recorded too, so setting and clearing show up in order. No reference
        // is taken: compare these pointers, but do not call through them once the handler may be
        // gone.
        handlers.push_back(handler);
        return S_OK;
    }
    std::vector<IDocHostUIHandler*> handlers;
};

class FakeDocument : public FakeHtmlDocumentBase
{
public:
    // An empty title comes back as a null BSTR, which COM treats as an empty string; otherwise the
    // caller owns the new string.
    HRESULT STDMETHODCALLTYPE get_title(BSTR* out) override
    {
        *out = title.empty() ? nullptr : ::SysAllocString(title.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* out) override
    {
        *out = ::SysAllocString(mimeType.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE write(SAFEARRAY* texts) override
    {
        // Access locks the array and gives a pointer to its first element whatever its lower bound
        // is, so the loop counts from 0. Without an array nothing is recorded.
        VARIANT* items = nullptr;
        if (!texts || FAILED(::SafeArrayAccessData(texts, reinterpret_cast<void**>(&items))))
            return E_INVALIDARG;
        // Each element adds one entry, so positions match the call: a BSTR "a" followed by a VT_I4
        // gives "a" and "(not a text)". The texts are copied before the array is unlocked.
        for (ULONG i = 0; i < texts->rgsabound[0].cElements; ++i)
            written.push_back(V_VT(&items[i]) == VT_BSTR && V_BSTR(&items[i]) ? V_BSTR(&items[i]) : L"(not a text)");
        ::SafeArrayUnaccessData(texts);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE close() override
    {
        ++closes;
        return S_OK;
    }

    std::wstring title;
    std::wstring mimeType = L"text/html";
    std::vector<std::wstring> written;
    int closes = 0;
    // False makes QueryOther refuse ICustomDoc, for a document that takes no UI handler.
    bool customDoc = true;
    FakeCustomDoc custom;

protected:
    // The casts pick the base whose method table the caller expects. No reference is added here.
    bool QueryOther(REFIID iid, void** out) override
    {
        if (customDoc && IsEqualIID(iid, kIidICustomDoc)) {
            *out = static_cast<ICustomDoc*>(&custom);
            return true;
        }
        if (IsEqualIID(iid, __uuidof(IHTMLDocument2))) {
            *out = static_cast<IHTMLDocument2*>(this);
            return true;
        }
        return false;
    }
};

class FakeBrowser : public FakeWebBrowserBase
{
public:
    // The caller gets a reference of its own to release. With no document set, the answer is still
    // S_OK with a null pointer.
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** out) override
    {
        *out = document;
        if (document)
            document->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        calls.push_back(L"Stop");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Quit() override
    {
        calls.push_back(L"Quit");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GoBack() override
    {
        calls.push_back(L"GoBack");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override
    {
        // Counted before the comparison: with busyAnswers 2 the answers are true, true, false, and
        // with 0 the first is already false.
        ++busyQueries;
        *busy = (busyAnswers < 0 || busyQueries <= busyAnswers) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        // A null address leaves just "Navigate " with its trailing blank; the other four arguments
        // are not kept.
        calls.push_back(std::wstring(L"Navigate ") + (url ? url : L""));
        return S_OK;
    }

    // Not owned: the test keeps the document alive while the fake can be asked for it.
    FakeDocument* document = nullptr;
    std::vector<std::wstring> calls;
    int busyAnswers = 0;      // how many get_Busy answer VARIANT_TRUE; negative: all of them
    int busyQueries = 0;
};

// One argument of an event, as the control passes it.
inline VARIANT Arg(VARTYPE type)
{
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = type;
    return v;
}
// Borrows the string without copying it. Clearing this VARIANT would free the caller's BSTR.
inline VARIANT BstrArg(BSTR text)
{
    VARIANT v = Arg(VT_BSTR);
    V_BSTR(&v) = text;
    return v;
}
// By reference, so what a handler writes lands in the caller's variable, where the test can read
// it after FireEvent.
inline VARIANT VariantRefArg(VARIANT* target)
{
    VARIANT v = Arg(VT_VARIANT | VT_BYREF);
    V_VARIANTREF(&v) = target;
    return v;
}
inline VARIANT BoolRefArg(VARIANT_BOOL* target)
{
    VARIANT v = Arg(VT_BOOL | VT_BYREF);
    V_BOOLREF(&v) = target;
    return v;
}
inline VARIANT BoolArg(VARIANT_BOOL value)
{
    VARIANT v = Arg(VT_BOOL);
    V_BOOL(&v) = value;
    return v;
}
// Adds no reference, so the object must outlive the event and the VARIANT must not be cleared.
inline VARIANT DispatchArg(IDispatch* object)
{
    VARIANT v = Arg(VT_DISPATCH);
    V_DISPATCH(&v) = object;
    return v;
}
inline VARIANT LongArg(long value)
{
    VARIANT v = Arg(VT_I4);
    V_I4(&v) = value;
    return v;
}
inline VARIANT LongRefArg(long* target)
{
    VARIANT v = Arg(VT_I4 | VT_BYREF);
    V_I4REF(&v) = target;
    return v;
}

// Sends an event through the control's event sink: arguments in declaration order. The
// caller keeps what the arguments point to.
inline HRESULT FireEvent(CWnd& control, DISPID dispid, std::vector<VARIANT> args)
{
    COleControlSite* site = control.GetControlSite();
    if (!site)
        return E_UNEXPECTED;
    // IDispatch::Invoke takes its arguments last first: for (a, b, c) rgvarg[0] is c. The copies
    // are shallow, so by-reference arguments still point at the caller's variables.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return site->GetEventSink()->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// Dispatches the thread's messages until done() or the bound; true when done() held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = kvtest::kStepWaitMs)
{
    // done() is asked before any message is taken, so a condition that already holds leaves the
    // queue alone. The pumping sits inside the condition because WaitUntil takes no messages
    // itself. The bound is checked between rounds and does not cut short a handler that is
    // running.
    return kvtest::WaitUntil(
        [&] {
            if (done())
                return true;
            kvtest::PumpMessages();
            return false;
        },
        boundMs);
}

// A one-thread HTTP listener on 127.0.0.1 at a port of its own; answers every request with a
// small HTML page and records each request's head.
class LocalHttpListener
{
public:
    LocalHttpListener()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one; getsockname then writes the chosen port back
        // into this structure.
        address.sin_port = 0;
        int length = sizeof(address);
        // The steps depend on each other and stop at the first failure, which leaves m_port 0 and
        // no thread started.
        if (m_socket == INVALID_SOCKET || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started in the constructor's body, when m_mutex and m_requests, declared after the
        // thread, already exist.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpListener()
    {
        m_stop = true;
        // Closing the socket makes a waiting accept fail, which ends Serve; the join then keeps
        // the members alive until the thread has left them.
        if (m_socket != INVALID_SOCKET)
            ::closesocket(m_socket);
        if (m_thread.joinable())
            m_thread.join();
        ::WSACleanup();
    }
    LocalHttpListener(const LocalHttpListener&) = delete;
    LocalHttpListener& operator=(const LocalHttpListener&) = delete;

    int Port() const { return m_port; }
    std::wstring Url(const std::wstring& path) const
    {
        return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
    }
    std::vector<std::string> Requests() const
    {
        // Returns a copy, since the serving thread may append at any moment.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The first recorded request head whose request line contains the text.
    std::string Find(const std::string& text) const
    {
        // Only the first line is searched, so a text in a header does not match. A head without a
        // line break is searched whole, because substr then runs to its end.
        for (const std::string& request : Requests())
            if (request.substr(0, request.find("\r\n")).find(text) != std::string::npos)
                return request;
        return std::string();
    }

private:
    void Serve()
    {
        while (!m_stop) {
            const SOCKET client = ::accept(m_socket, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            std::string head;
            char buffer[2048];
            // The size is tested before each read, so a head can pass 65536 by less than one
            // buffer. Body bytes arriving with the last header are kept as well.
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                const int got = ::recv(client, buffer, sizeof(buffer), 0);
                // Zero is a closed connection and a negative result an error; what came until then
                // is still recorded, even if empty.
                if (got <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(got));
            }
            {
                // Recorded before the answer goes out, so a client that has its answer finds its
                // request in the list. The block frees the lock before the send.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(head);
            }
            // Content-Length must match the page: 6 + 3 + 5 + 4 + 7 = 25 bytes.
            static const char kAnswer[] =
                "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 25\r\nConnection: close\r\n\r\n"
                "<html><b>hello</b></html>";
            ::send(client, kAnswer, sizeof(kAnswer) - 1, 0);
            ::shutdown(client, SD_BOTH);
            ::closesocket(client);
        }
    }

    SOCKET m_socket = INVALID_SOCKET;
    int m_port = 0;
    // Atomic because the destructor sets it while Serve reads it on the other thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace kvbrowser
