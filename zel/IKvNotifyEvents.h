#pragma once
// What the browser host window and the MIME filter tell their owner. Each notification is
// sent as QueryInterface on the owner's IUnknown, the call, Release; an owner that does not
// answer an interface gets nothing of it.
#include <windows.h>
#include <unknwn.h>
#include <exdisp.h>

#include "classlib/CString.h"
#include "classlib/CStringArray.h"
#include "zel/msxml_decl.h"

// {29141852-0E5F-4016-B480-CAB2FA516D11}
inline constexpr IID IID_IKvNotifyEvents =
    {0x29141852, 0x0e5f, 0x4016, {0xb4, 0x80, 0xca, 0xb2, 0xfa, 0x51, 0x6d, 0x11}};
// {321E5F26-EB69-474F-B52C-20D1392D4B87}
inline constexpr IID IID_IKvNotifyMimeEvents =
    {0x321e5f26, 0xeb69, 0x474f, {0xb5, 0x2c, 0x20, 0xd1, 0x39, 0x2d, 0x4b, 0x87}};
// {756BCE7B-DDCE-48F3-84A7-8A3A176E40E4}
inline constexpr IID IID_IKvMimeDataSink =
    {0x756bce7b, 0xddce, 0x48f3, {0x84, 0xa7, 0x8a, 0x3a, 0x17, 0x6e, 0x40, 0xe4}};

// The browser's life and the control's events. Results are consulted only where noted.
struct IKvNotifyEvents : public IUnknown
{
    // The control exists (sent once when the browser window is created).
    virtual HRESULT STDMETHODCALLTYPE NotifyBrowserCreated(HWND browserWindow, IWebBrowser2* browser) = 0;
    // The browser window is being destroyed (sent once).
    virtual HRESULT STDMETHODCALLTYPE NotifyBrowserDestroyed(HWND browserWindow) = 0;
    // On every completed document: TRUE for an "https://" address.
    virtual HRESULT STDMETHODCALLTYPE NotifySecureChange(BOOL secure) = 0;
    // The page asks to close the top-level window. S_OK: the closing is cancelled; S_FALSE: it
    // is let through; anything else leaves the control's decision.
    virtual HRESULT STDMETHODCALLTYPE NotifyWindowClosing() = 0;
    // The control's own arguments; the owner cancels by setting *cancel to VARIANT_TRUE.
    virtual HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                           VARIANT* postData, VARIANT* headers,
                                                           VARIANT_BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) = 0;
    // Only for a non-NULL text.
    virtual HRESULT STDMETHODCALLTYPE NotifyStatusTextChange(BSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyProgressChange(long progress, long progressMax) = 0;
    // *cancel is VARIANT_FALSE on entry; the owner sets it to VARIANT_TRUE when it opens the URL
    // itself.
    virtual HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR urlContext, BSTR url, VARIANT_BOOL* cancel) = 0;
    // On document completion, only for a non-empty title.
    virtual HRESULT STDMETHODCALLTYPE NotifyTitleChange(BSTR title) = 0;
    // S_FALSE: NotifyNavigateComplete with the same URL follows at once.
    virtual HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) = 0;
};

// Answers captured by the MIME filter. The URL names the captured answer.
struct IKvNotifyMimeEvents : public IUnknown
{
    // The whole body as a document; the filter keeps its reference, the owner adds its own.
    virtual HRESULT STDMETHODCALLTYPE NotifyXMLDocument(CString url, IXMLDOMDocument* document) = 0;
    // The whole raw body, valid during the call only.
    virtual HRESULT STDMETHODCALLTYPE NotifyData(CString url, const BYTE* data, ULONGLONG size) = 0;
    // After every stored chunk (a negative result aborts the capture) and at termination.
    virtual HRESULT STDMETHODCALLTYPE NotifyProgress(CString url, ULONGLONG done, ULONGLONG total) = 0;
    // At the start (total 0; a negative result makes the filter step aside) and when the total
    // becomes known. The header array is empty.
    virtual HRESULT STDMETHODCALLTYPE NotifyBegin(CString url, ULONGLONG total, CStringArray* headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyEnd(BOOL done) = 0;
};

// An owner that takes the raw body itself. Of the inherited operations only NotifyEnd is ever
// called on this interface.
struct IKvMimeDataSink : public IKvNotifyMimeEvents
{
    // Success: the owner takes the data; E_NOTIMPL: the filter stores it; else the start fails.
    virtual HRESULT STDMETHODCALLTYPE BeginData(LPCWSTR url) = 0;
    // Success: the owner has dealt with the body; failure: the filter processes its own copy.
    virtual HRESULT STDMETHODCALLTYPE EndData() = 0;
    // Success: stored; E_NOTIMPL: the filter stores the chunk; else the write fails.
    virtual HRESULT STDMETHODCALLTYPE WriteData(const BYTE* data, ULONG length) = 0;
};

__CRT_UUID_DECL(IKvNotifyEvents, 0x29141852, 0x0e5f, 0x4016, 0xb4, 0x80, 0xca, 0xb2, 0xfa, 0x51, 0x6d, 0x11)
__CRT_UUID_DECL(IKvNotifyMimeEvents, 0x321e5f26, 0xeb69, 0x474f, 0xb5, 0x2c, 0x20, 0xd1, 0x39, 0x2d, 0x4b, 0x87)
__CRT_UUID_DECL(IKvMimeDataSink, 0x756bce7b, 0xddce, 0x48f3, 0x84, 0xa7, 0x8a, 0x3a, 0x17, 0x6e, 0x40, 0xe4)
