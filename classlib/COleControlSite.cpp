/*
 * Hosts an in-process ActiveX control inside a container window. CreateControl makes the object,
 * gives it this site, connects its events and activates it in place; from then on the control
 * calls back through the interface methods below for its window, rectangle and permissions. Its
 * events arrive at the nested sink, whose Invoke passes them to the container's OnEvent.
 * DestroyControl undoes the connections in an order that silences events first. m_rect is the
 * rectangle shared by activation, moves and the control's own requests.
 */
#include "classlib/COleControlSite.h"

#include "classlib/CException.h"
#include "classlib/CWnd.h"
#include "classlib/KvQueryInterface.h"

// The count starts at 1, the creator's reference. The two window pointers are plain and add no
// lifetime to their windows.
COleControlSite::COleControlSite(CWnd* container, CWnd* control, int id)
    : m_nRefCount(1), m_pContainer(container), m_pControlWnd(control), m_nID(id), m_rect{},
      m_dwEventCookie(0), m_hWndControl(nullptr), m_eventSink(this)
{
}

COleControlSite::~COleControlSite() = default;

// Each step needs the interface or state the one before it obtained. On failure the members
// already filled keep their references, which DestroyControl gives back; until then another call
// here ends with E_UNEXPECTED.
HRESULT COleControlSite::CreateControl(REFCLSID clsid, const RECT& rect, const IID* eventsIid)
{
    // The container's window must exist already, since it becomes the control's parent at
    // activation.
    if (m_pObject || !m_pContainer || !m_pContainer->m_hWnd)
        return E_UNEXPECTED;
    m_rect = rect;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(&m_pObject));
    if (FAILED(hr))
        return hr;
    hr = m_pObject->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_pOleObject));
    if (FAILED(hr))
        return hr;
    // Comes before activation, because the control asks its client site for the in-place
    // interfaces it activates with.
    hr = m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(this));
    if (FAILED(hr))
        return hr;
    // Connected before the control is activated. The result is not examined: a control without
    // this event interface is still created.
    if (eventsIid)
        ConnectEvents(*eventsIid);
    hr = m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                              m_pContainer->m_hWnd, &m_rect);
    if (FAILED(hr))
        return hr;
    hr = m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_pInPlaceObject));
    if (FAILED(hr))
        return hr;
    // A control that activates without a window of its own is refused: GetWindow either fails or
    // leaves NULL, and NULL with a success code becomes E_FAIL.
    hr = m_pInPlaceObject->GetWindow(&m_hWndControl);
    if (FAILED(hr) || !m_hWndControl)
        return FAILED(hr) ? hr : E_FAIL;
    return S_OK;
}

// Finds the control's connection point for the given interface and registers the sink there. A
// success code that comes with no pointer is turned into E_NOINTERFACE.
HRESULT COleControlSite::ConnectEvents(const IID& eventsIid)
{
    CComPtr<IConnectionPointContainer> container;
    HRESULT hr = m_pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr) || !container)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = container->FindConnectionPoint(eventsIid, &m_pConnectionPoint);
    if (FAILED(hr) || !m_pConnectionPoint)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    // Set before Advise, during which the connection point may query the sink for just this
    // interface; the sink's QueryInterface recognises it by m_iid.
    m_eventSink.m_iid = eventsIid;
    hr = m_pConnectionPoint->Advise(&m_eventSink, &m_dwEventCookie);
    if (FAILED(hr)) {
        // A cookie of 0 marks that nothing is connected, so DisconnectEvents will not call
        // Unadvise.
        m_dwEventCookie = 0;
        m_pConnectionPoint.Release();
    }
    return hr;
}

void COleControlSite::DisconnectEvents()
{
    if (m_pConnectionPoint && m_dwEventCookie)
        m_pConnectionPoint->Unadvise(m_dwEventCookie);
    // Clearing both makes a second call harmless.
    m_dwEventCookie = 0;
    m_pConnectionPoint.Release();
}

void COleControlSite::DestroyControl()
{
    AddRef();   // the control may give back the last reference while it closes
    // First, so that closing the control raises no events in the container through this
    // connection.
    DisconnectEvents();
    if (m_pInPlaceObject)
        m_pInPlaceObject->InPlaceDeactivate();
    // Deactivated before Close, and the client site is taken away last, so the control can still
    // reach its site while it shuts down.
    m_pInPlaceObject.Release();
    if (m_pOleObject) {
        m_pOleObject->Close(OLECLOSE_NOSAVE);
        m_pOleObject->SetClientSite(nullptr);
    }
    m_pOleObject.Release();
    m_pObject.Release();
    m_hWndControl = nullptr;
    // The window object no longer refers to the control's window. With m_pControlWnd cleared as
    // well, Invoke ignores late events.
    if (m_pControlWnd)
        m_pControlWnd->m_hWnd = nullptr;
    m_pControlWnd = nullptr;
    // May give up the last reference, so no member can be touched after it.
    Release();
}

IDispatch* COleControlSite::GetEventSink()
{
    return &m_eventSink;
}

void COleControlSite::MoveControl(const RECT& rect, BOOL repaint)
{
    // Remembered even when no control is active; GetWindowContext later hands it out as the
    // position.
    m_rect = rect;
    // An in-place object is told through OLE, so it moves its window itself. Otherwise the window
    // is moved directly, by size rather than corners: 10, 20, 110, 70 gives a width of 100 and a
    // height of 50.
    if (m_pInPlaceObject)
        m_pInPlaceObject->SetObjectRects(&m_rect, &m_rect);
    else if (m_hWndControl)
        ::MoveWindow(m_hWndControl, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
    if (repaint && m_hWndControl)
        ::InvalidateRect(m_hWndControl, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------------
// IUnknown

namespace {

// IOleWindow and IOleInPlaceUIWindow are answered by the interfaces derived from them.
const KvInterfaceEntry kSiteInterfaces[] = {
    KvInterfaceEntryOf<COleControlSite, IOleClientSite>(IID_IUnknown),
    KvInterfaceEntryOf<COleControlSite, IOleClientSite>(IID_IOleClientSite),
    KvInterfaceEntryOf<COleControlSite, IOleInPlaceSite>(IID_IOleWindow),
    KvInterfaceEntryOf<COleControlSite, IOleInPlaceSite>(IID_IOleInPlaceSite),
    KvInterfaceEntryOf<COleControlSite, IOleInPlaceFrame>(IID_IOleInPlaceUIWindow),
    KvInterfaceEntryOf<COleControlSite, IOleInPlaceFrame>(IID_IOleInPlaceFrame),
    KvInterfaceEntryOf<COleControlSite, IOleControlSite>(IID_IOleControlSite),
};

} // namespace

// IUnknown is answered through IOleClientSite, one fixed base, because COM compares IUnknown
// pointers to tell whether two interfaces belong to one object.
HRESULT STDMETHODCALLTYPE COleControlSite::QueryInterface(REFIID iid, void** out)
{
    return KvQueryInterface(this, kSiteInterfaces, iid, out);
}

// ---------------------------------------------------------------------------------------------
// IOleClientSite

HRESULT STDMETHODCALLTYPE COleControlSite::SaveObject() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    // Output pointers are cleared even on refusal, so the caller is not left with an uninitialised
    // value.
    if (moniker)
        *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::GetContainer(IOleContainer** container)
{
    if (container)
        *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE COleControlSite::ShowObject() { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---------------------------------------------------------------------------------------------
// IOleWindow, IOleInPlaceSite

HRESULT STDMETHODCALLTYPE COleControlSite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_pContainer ? m_pContainer->m_hWnd : nullptr;
    return *window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
// S_OK is the permission in-place activation depends on; S_FALSE would refuse it.
HRESULT STDMETHODCALLTYPE COleControlSite::CanInPlaceActivate() { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::OnUIActivate() { return S_OK; }

// Tells the control where it lives as it activates. This object also serves as the frame, and a
// NULL document window means that frame and document window are the same.
HRESULT STDMETHODCALLTYPE COleControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                            LPRECT position, LPRECT clip,
                                                            LPOLEINPLACEFRAMEINFO frameInfo)
{
    if (!frame || !document || !position || !clip || !frameInfo)
        return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out carries its own reference, which the control releases.
    AddRef();
    *document = nullptr;
    *position = m_rect;
    *clip = m_rect;
    // No accelerator table is offered: the handle is NULL and the count 0.
    frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
    frameInfo->fMDIApp = FALSE;
    frameInfo->hwndFrame = m_pContainer ? m_pContainer->m_hWnd : nullptr;
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE COleControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::DiscardUndoState() { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::DeactivateAndUndo() { return S_OK; }

// The control asks for a new rectangle. It is granted unchanged, and SetObjectRects confirms it,
// since the control does not move until told.
HRESULT STDMETHODCALLTYPE COleControlSite::OnPosRectChange(LPCRECT position)
{
    if (!position)
        return E_POINTER;
    m_rect = *position;
    if (m_pInPlaceObject)
        m_pInPlaceObject->SetObjectRects(&m_rect, &m_rect);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// IOleInPlaceUIWindow, IOleInPlaceFrame: no menus, borders or status bar of our own.

HRESULT STDMETHODCALLTYPE COleControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
// Refusing border space keeps the control from placing toolbars in the container's window.
HRESULT STDMETHODCALLTYPE COleControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT STDMETHODCALLTYPE COleControlSite::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE COleControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE COleControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::EnableModeless(BOOL) { return S_OK; }
// S_FALSE says the key was not used here, leaving it to the control.
HRESULT STDMETHODCALLTYPE COleControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// ---------------------------------------------------------------------------------------------
// IOleControlSite

HRESULT STDMETHODCALLTYPE COleControlSite::OnControlInfoChanged() { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::LockInPlaceActive(BOOL) { return S_OK; }

HRESULT STDMETHODCALLTYPE COleControlSite::GetExtendedControl(IDispatch** control)
{
    if (control)
        *control = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::TransformCoords(POINTL*, POINTF*, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE COleControlSite::TranslateAccelerator(LPMSG, DWORD) { return S_FALSE; }
HRESULT STDMETHODCALLTYPE COleControlSite::OnFocus(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE COleControlSite::ShowPropertyFrame() { return E_NOTIMPL; }

// ---------------------------------------------------------------------------------------------
// The event sink: shares the site's count.

HRESULT STDMETHODCALLTYPE COleControlSite::CEventSink::QueryInterface(REFIID iid, void** out)
{
    static const KvInterfaceEntry table[] = {
        KvInterfaceEntryOf<CEventSink, IDispatch>(IID_IUnknown),
        KvInterfaceEntryOf<CEventSink, IDispatch>(IID_IDispatch),
    };
    // The control's event interface, once connected, is answered by the same IDispatch.
    const bool events = !IsEqualIID(m_iid, IID_NULL) && IsEqualIID(iid, m_iid);
    // The table is fixed while the event interface is known only at run time, so its id is
    // exchanged for IID_IDispatch before the lookup. IID_NULL means none has been set and never
    // matches.
    return KvQueryInterface(this, table, events ? IID_IDispatch : iid, out);
}

// The sink is a member of the site, so a reference to it must keep the whole site alive.
ULONG STDMETHODCALLTYPE COleControlSite::CEventSink::AddRef()
{
    return m_pSite->AddRef();
}

ULONG STDMETHODCALLTYPE COleControlSite::CEventSink::Release()
{
    return m_pSite->Release();
}

HRESULT STDMETHODCALLTYPE COleControlSite::CEventSink::GetTypeInfoCount(UINT* count)
{
    // A count of 0 announces that no type information is available; events are told apart by their
    // DISPID alone.
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::CEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::CEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControlSite::CEventSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params,
                                                              VARIANT*, EXCEPINFO*, UINT*)
{
    CWnd* const container = m_pSite->m_pContainer;
    // Without a container or control window the event is dropped, and the control still sees
    // success.
    if (!container || !m_pSite->m_pControlWnd)
        return S_OK;
    DISPPARAMS none = {};
    // Nothing thrown by a handler returns into the control.
    try {
        // The handler gets the control's id to tell several controls apart, and an empty argument
        // list in place of NULL.
        container->OnEvent(m_pSite->m_nID, dispid, params ? params : &none);
    } catch (CException* e) {
        // Exceptions of this library are thrown by pointer, so the catcher disposes of them;
        // Delete leaves static ones alone.
        e->Delete();
    } catch (...) {
    }
    return S_OK;
}
