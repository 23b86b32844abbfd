#pragma once
// A window object in MFC's sense: an HWND with a message map, optionally hosting an OLE control
// (CreateControl) whose events reach the parent's event sink map.
//
// Message maps: each class that handles messages defines
//     static const AFX_MSGMAP* GetThisMessageMap();   // AfxMessageMapOf<Class, Base>(entries)
//     const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }
// with static entries made by AfxMessageEntry<Class, &Class::OnSomething>(WM_SOMETHING[, command id]).
// A handler has the form LRESULT OnSomething(WPARAM, LPARAM); Default() inside it runs the
// window's default handling of the message being handled. WM_COMMAND entries match the
// command id in LOWORD(wParam). Event sink maps work alike (AfxEventEntry), keyed by the
// control id and the event's dispatch id.
//
// Nothing thrown inside a handler leaves the window procedure: it is dropped there.
#include <windows.h>
#include <ole2.h>

#include <cstddef>
#include <iterator>

#include "classlib/CObject.h"
#include "classlib/CString.h"

class CWnd;
class COleControlSite;

using AFX_PMSG = LRESULT (*)(CWnd* wnd, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nID;          // WM_COMMAND: the command id; 0 for other messages
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* pBaseMap;
    const AFX_MSGMAP_ENTRY* lpEntries;
    size_t nCount;
};

template <class T, LRESULT (T::*Handler)(WPARAM, LPARAM)>
LRESULT AfxMessageThunk(CWnd* wnd, WPARAM wParam, LPARAM lParam);

template <class T, LRESULT (T::*Handler)(WPARAM, LPARAM)>
constexpr AFX_MSGMAP_ENTRY AfxMessageEntry(UINT message, UINT id = 0)
{
    return AFX_MSGMAP_ENTRY{message, id, &AfxMessageThunk<T, Handler>};
}

// The map of class T: its entries (static storage), then the map of its base class. One map
// for each T, made on the first call.
template <class T, class Base, size_t N>
const AFX_MSGMAP* AfxMessageMapOf(const AFX_MSGMAP_ENTRY (&entries)[N])
{
    static const AFX_MSGMAP map = {Base::GetThisMessageMap(), entries, N};
    return &map;
}

// An event handler gets the control's arguments as they came (rgvarg in reverse order).
using AFX_PEVENT = void (*)(CWnd* wnd, DISPPARAMS* params);

struct AFX_EVENTSINKMAP_ENTRY
{
    int nCtrlID;
    DISPID dispid;
    AFX_PEVENT pfn;
};

struct AFX_EVENTSINKMAP
{
    const AFX_EVENTSINKMAP* pBaseMap;
    const AFX_EVENTSINKMAP_ENTRY* lpEntries;
    size_t nCount;
};

template <class T, void (T::*Handler)(DISPPARAMS*)>
void AfxEventThunk(CWnd* wnd, DISPPARAMS* params);

template <class T, void (T::*Handler)(DISPPARAMS*)>
constexpr AFX_EVENTSINKMAP_ENTRY AfxEventEntry(int controlId, DISPID dispid)
{
    return AFX_EVENTSINKMAP_ENTRY{controlId, dispid, &AfxEventThunk<T, Handler>};
}

// The event sink map of class T, made as AfxMessageMapOf makes message maps.
template <class T, class Base, size_t N>
const AFX_EVENTSINKMAP* AfxEventSinkMapOf(const AFX_EVENTSINKMAP_ENTRY (&entries)[N])
{
    static const AFX_EVENTSINKMAP map = {Base::GetThisEventSinkMap(), entries, N};
    return &map;
}

class CWnd : public CObject
{
public:
    CWnd() noexcept;
    // Destroys a window that this object still owns.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The permanent object of a window, or a temporary one for a window this library did not
    // create (kept until the window is gone); nullptr for no window.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    // A window of the class library's default class when className is nullptr. The object
    // receives every message from the first one on.
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  HWND parent, UINT id);
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Hosts an OLE control as a child of parent, in place active in rect; its window becomes
    // this object's. eventsIid names the control's event interface (nullptr: no events).
    BOOL CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, int id,
                       const IID* eventsIid);
    // The hosted control (no reference added), nullptr when this is no control.
    IUnknown* GetControlUnknown() const;
    COleControlSite* GetControlSite() const { return m_pCtrlSite; }

    // Ties an existing window to this object without taking its messages (controls of a dialog).
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Routes the window's messages through this object (its previous procedure is the default).
    BOOL SubclassWindow(HWND hWnd);

    virtual BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }

    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const { return GetThisEventSinkMap(); }
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();

    // The map first, then the default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // From a control hosted by a child: TRUE when the event sink map had a handler.
    virtual BOOL OnEvent(int controlId, DISPID dispid, DISPPARAMS* params);

    // Thin wrappers of the window functions.
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    // Controls are moved through their site, so that the control follows its window.
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void SetWindowText(LPCWSTR text);
    CString GetWindowText() const;
    DWORD GetStyle() const;
    BOOL RedrawWindow(const RECT* update = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void Invalidate(BOOL erase = TRUE);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);
    // Centres the window over the alternate owner, else its owner or parent, else the work area.
    void CenterWindow(CWnd* alternateOwner = nullptr);

    HWND m_hWnd;

protected:
    // The default handling of the message being handled.
    LRESULT Default();
    // After WM_NCDESTROY, when the window is gone; the object is detached already.
    virtual void PostNcDestroy() {}

    static LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Ties the window to this object (permanent); the window procedure must lead here.
    void AttachPermanent(HWND hWnd);

    WNDPROC m_pfnSuper;               // the procedure before subclassing, or nullptr
    COleControlSite* m_pCtrlSite;     // owned: one reference

private:
    friend class COleControlSite;
    static LPCWSTR DefaultClassName();
    LRESULT DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnNcDestroyMessage(WPARAM wParam, LPARAM lParam);
    void DetachPermanent();

    MSG m_currentMsg;                 // the message being handled, for Default()
    bool m_bPermanent;
    bool m_bTemporary;
};

template <class T, LRESULT (T::*Handler)(WPARAM, LPARAM)>
LRESULT AfxMessageThunk(CWnd* wnd, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<T*>(wnd)->*Handler)(wParam, lParam);
}

template <class T, void (T::*Handler)(DISPPARAMS*)>
void AfxEventThunk(CWnd* wnd, DISPPARAMS* params)
{
    (static_cast<T*>(wnd)->*Handler)(params);
}

// The class library's main window: the root of the thread's active window, nullptr when none.
CWnd* AfxGetMainWnd();
