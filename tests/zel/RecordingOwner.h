/*
 * Each notification turns its arguments into one line of text and ends in Record, which appends
 * the line to calls and then throws or returns the result it was given. Captured arguments and
 * cancel flags are written before that, so they hold even when the notification throws. The public
 * fields are both the controls a test sets beforehand and the results it reads afterwards. Nothing
 * is locked, so notifications must not run while another thread reads the fields.
 */
#pragma once
// An owner of the browser host window that records every notification, counts how often it is
// asked for IKvNotifyEvents and how often that is released, answers as the test says and can
// throw from a notification.
#include "app/CKvException.h"
#include "zel/IKvNotifyEvents.h"
#include "zel/xmlhelper.h"

#include <functional>
#include <string>
#include <vector>

namespace kvbrowser {

class RecordingOwner : public IKvNotifyEvents
{
public:
    // The first two kinds are thrown as pointers to heap objects, in the MFC manner, so whoever
    // catches one has to delete it. Other throws a plain int, which a handler for CException
    // pointers does not catch.
    enum class Throw { Nothing, KvException, LibraryException, Other };

    // IUnknown: counted, so that a test sees one QueryInterface and one Release per
    // notification; the object lives on the test's stack.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Only this one interface is given out; even IUnknown is refused. With answersEvents off
        // the object acts as an owner that takes no notifications, and refused queries are not
        // counted.
        if (IsEqualIID(iid, IID_IKvNotifyEvents) && answersEvents) {
            ++queries;
            *out = static_cast<IKvNotifyEvents*>(this);
            // The caller now owns a reference: refs goes from 1 to 2, and the matching Release
            // brings it back to 1.
            ++refs;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Reaching zero deletes nothing, so an unbalanced caller shows up in the counts and not as
        // a crash.
        ++releases;
        return static_cast<ULONG>(--refs);
    }

    HRESULT STDMETHODCALLTYPE NotifyBrowserCreated(HWND window, IWebBrowser2* browser) override
    {
        createdWindow = window;
        // Only the presence of the browser is kept. No reference is taken, so the recorder does
        // not prolong its life.
        createdBrowser = browser != nullptr;
        return Record(L"BrowserCreated", S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyBrowserDestroyed(HWND) override { return Record(L"BrowserDestroyed", S_OK); }
    HRESULT STDMETHODCALLTYPE NotifySecureChange(BOOL secure) override
    {
        return Record(secure ? L"SecureChange 1" : L"SecureChange 0", S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override { return Record(L"WindowClosing", windowClosingResult); }
    HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                                   VARIANT_BOOL* cancel) override
    {
        const std::wstring address = Text(url);
        // The predicate is optional, and calling an empty std::function would throw. Without a
        // match *cancel keeps the value the caller put in.
        if (cancel && cancelNavigationTo && cancelNavigationTo(address))
            *cancel = VARIANT_TRUE;
        return Record(L"BeforeNavigate " + address, S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) override
    {
        return Record(L"NavigateComplete " + Text(url), S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyStatusTextChange(BSTR text) override
    {
        // A null BSTR is written as (null), which keeps it apart from an empty text; building a
        // std::wstring from null would be undefined.
        return Record(std::wstring(L"StatusText ") + (text ? text : L"(null)"), S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyProgressChange(long progress, long maximum) override
    {
        return Record(L"Progress " + std::to_wstring(progress) + L"/" + std::to_wstring(maximum), S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR context, BSTR url, VARIANT_BOOL* cancel) override
    {
        if (cancel) {
            // Taken before the flag is changed, so a test can see what the caller had set it to.
            cancelOnEntry = *cancel;
            if (takeNewWindows)
                *cancel = VARIANT_TRUE;
        }
        return Record(std::wstring(L"NewWindow ") + (context ? context : L"") + L" " + (url ? url : L""), S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyTitleChange(BSTR title) override
    {
        return Record(std::wstring(L"Title ") + (title ? title : L"(null)"), S_OK);
    }
    HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) override
    {
        return Record(L"DocumentComplete " + Text(url), documentCompleteResult);
    }

    // Converts a plain VT_BSTR only. Other types, by-reference strings included, become a fixed
    // marker.
    static std::wstring Text(VARIANT* value)
    {
        if (!value)
            return L"(null)";
        return V_VT(value) == VT_BSTR ? std::wstring(BstrToCString(V_BSTR(value)).GetString()) : L"(not a text)";
    }

    std::vector<std::wstring> calls;
    int queries = 0;
    int releases = 0;
    long refs = 1;
    bool answersEvents = true;
    bool takeNewWindows = false;
    // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a value still at 7 shows that no flag
    // was received.
    VARIANT_BOOL cancelOnEntry = 7;
    HRESULT windowClosingResult = S_OK;
    HRESULT documentCompleteResult = S_OK;
    std::function<bool(const std::wstring&)> cancelNavigationTo;
    HWND createdWindow = nullptr;
    bool createdBrowser = false;
    Throw throwing = Throw::Nothing;

private:
    HRESULT Record(const std::wstring& call, HRESULT result)
    {
        // Recorded before the throw, so a test can prove that the notification arrived even when
        // it failed.
        calls.push_back(call);
        switch (throwing) {
        case Throw::KvException: throw new CKvException(L"test", __LINE__, E_FAIL, 0);
        case Throw::LibraryException: throw new CInvalidArgException();
        case Throw::Other: throw 17;
        case Throw::Nothing: break;
        }
        return result;
    }
};

} // namespace kvbrowser
