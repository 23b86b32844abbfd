#pragma once
// The container's side of one hosted OLE control: its client site, in-place site and frame,
// and the sink of its events, which hands each event to the container window's event sink map.
// Reference-counted: the control holds the site while it is attached; the control's window
// object holds one reference and gives it back after DestroyControl.
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include "classlib/CComPtr.h"
#include "classlib/CKvRefCount.h"

class CWnd;

class COleControlSite final : public IOleClientSite,
                        public IOleInPlaceSite,
                        public IOleInPlaceFrame,
                        public IOleControlSite
{
public:
    // container: the window whose event sink map receives the events; control: the window
    // object that the control's window is given to.
    COleControlSite(CWnd* container, CWnd* control, int id);
    COleControlSite(const COleControlSite&) = delete;
    COleControlSite& operator=(const COleControlSite&) = delete;

    // Creates the control, gives it this site, activates it in place in rect (client
    // coordinates of the container) and connects the event sink for eventsIid (nullptr: none).
    HRESULT CreateControl(REFCLSID clsid, const RECT& rect, const IID* eventsIid);
    // Disconnects the events, deactivates, closes and releases the control. Safe to repeat.
    void DestroyControl();

    IUnknown* GetControlUnknown() const { return m_pObject.p; }
    HWND GetControlWindow() const { return m_hWndControl; }
    IDispatch* GetEventSink();
    void MoveControl(const RECT& rect, BOOL repaint);
    // Events delivered to the sink after DestroyControl are dropped.
    BOOL IsConnected() const { return m_dwEventCookie != 0; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_nRefCount.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_nRefCount.Release([this] { delete this; }); }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

    // IOleWindow (in-place site and frame alike)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO frameInfo) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

    // IOleInPlaceUIWindow, IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU shared, HOLEMENU menu, HWND activeObject) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU shared) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg, WORD id) override;

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override;
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) override;
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg, DWORD modifiers) override;
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) override;
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override;

private:
    // The IDispatch that the control's connection point calls.
    class CEventSink : public IDispatch
    {
    public:
        explicit CEventSink(COleControlSite* site) : m_pSite(site), m_iid(IID_NULL) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                                DISPID* ids) override;
        HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

        COleControlSite* m_pSite;
        IID m_iid;
    };

    ~COleControlSite();
    HRESULT ConnectEvents(const IID& eventsIid);
    void DisconnectEvents();

    CKvRefCount m_nRefCount;
    CWnd* m_pContainer;
    CWnd* m_pControlWnd;
    int m_nID;
    RECT m_rect;
    CComPtr<IUnknown> m_pObject;
    CComPtr<IOleObject> m_pOleObject;
    CComPtr<IOleInPlaceObject> m_pInPlaceObject;
    CComPtr<IConnectionPoint> m_pConnectionPoint;
    DWORD m_dwEventCookie;
    HWND m_hWndControl;
    CEventSink m_eventSink;
};
