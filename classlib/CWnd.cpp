#include "classlib/CWnd.h"

#include "classlib/CException.h"
#include "classlib/COleControlSite.h"
#include "classlib/ModuleState.h"

#include <map>
#include <memory>

namespace {

constexpr wchar_t kObjectProperty[] = L"KvCWnd";

// The object being created on this thread: it takes the first message of its new window.
thread_local CWnd* t_pCreating = nullptr;

// Objects for windows this library did not create, one per window while it exists.
std::map<HWND, std::unique_ptr<CWnd>>& TemporaryObjects()
{
    thread_local std::map<HWND, std::unique_ptr<CWnd>> objects;
    return objects;
}

void PruneTemporaryObjects()
{
    auto& objects = TemporaryObjects();
    for (auto it = objects.begin(); it != objects.end();) {
        if (!::IsWindow(it->first)) {
            it->second->Detach();
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

// The first entry that matches, the class's own map first, then its bases' maps; nullptr for none.
template <class Map, class Match>
auto FindMapEntry(const Map* map, Match&& match) -> decltype(map->lpEntries)
{
    for (; map; map = map->pBaseMap) {
        for (size_t i = 0; i < map->nCount; ++i) {
            if (match(map->lpEntries[i]))
                return &map->lpEntries[i];
        }
    }
    return nullptr;
}

// Restores the message that Default() refers to when a handler returns (handlers nest).
class CCurrentMessage
{
public:
    CCurrentMessage(MSG& slot, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
        : m_slot(slot), m_saved(slot)
    {
        m_slot.hwnd = hWnd;
        m_slot.message = message;
        m_slot.wParam = wParam;
        m_slot.lParam = lParam;
    }
    ~CCurrentMessage() { m_slot = m_saved; }
    CCurrentMessage(const CCurrentMessage&) = delete;
    CCurrentMessage& operator=(const CCurrentMessage&) = delete;

private:
    MSG& m_slot;
    MSG m_saved;
};

} // namespace

CWnd::CWnd() noexcept
    : m_hWnd(nullptr), m_pfnSuper(nullptr), m_pCtrlSite(nullptr), m_currentMsg{}, m_bPermanent(false),
      m_bTemporary(false)
{
}

CWnd::~CWnd()
{
    if (m_hWnd && !m_bTemporary && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_pCtrlSite) {
        m_pCtrlSite->DestroyControl();
        m_pCtrlSite->Release();
        m_pCtrlSite = nullptr;
    }
    if (m_bPermanent)
        DetachPermanent();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd))
        return nullptr;
    return static_cast<CWnd*>(::GetPropW(hWnd, kObjectProperty));
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd))
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hWnd))
        return permanent;
    PruneTemporaryObjects();
    auto& objects = TemporaryObjects();
    auto it = objects.find(hWnd);
    if (it != objects.end())
        return it->second.get();
    auto object = std::make_unique<CWnd>();
    object->m_hWnd = hWnd;
    object->m_bTemporary = true;
    CWnd* result = object.get();
    objects.emplace(hWnd, std::move(object));
    return result;
}

LPCWSTR CWnd::DefaultClassName()
{
    static const wchar_t kName[] = L"KvWnd";
    static const ATOM atom = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &CWnd::AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kName;
        return ::RegisterClassExW(&wc);
    }();
    return atom ? kName : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    HWND parent, UINT id)
{
    if (m_hWnd)
        return FALSE;
    const bool ownClass = className == nullptr;
    if (ownClass && (className = DefaultClassName()) == nullptr)
        return FALSE;
    CWnd* const previous = t_pCreating;
    t_pCreating = ownClass ? this : nullptr;
    const HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    const HWND hWnd = ::CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top,
                                        rect.right - rect.left, rect.bottom - rect.top, parent, menu,
                                        AfxGetInstanceHandle(), nullptr);
    t_pCreating = previous;
    if (!hWnd) {
        m_hWnd = nullptr;
        return FALSE;
    }
    if (!ownClass)
        SubclassWindow(hWnd);
    return TRUE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent ? parent->m_hWnd : nullptr, id);
}

BOOL CWnd::CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, int id,
                         const IID* eventsIid)
{
    if (m_hWnd || m_pCtrlSite || !parent || !parent->m_hWnd)
        return FALSE;
    COleControlSite* site = new (std::nothrow) COleControlSite(parent, this, id);
    if (!site)
        return FALSE;
    const HRESULT hr = site->CreateControl(clsid, rect, eventsIid);
    if (FAILED(hr) || !site->GetControlWindow()) {
        site->DestroyControl();
        site->Release();
        return FALSE;
    }
    m_pCtrlSite = site;
    m_hWnd = site->GetControlWindow();
    const DWORD kept = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, kept | (style & (WS_TABSTOP | WS_GROUP | WS_HSCROLL | WS_VSCROLL)));
    ::SetWindowLongPtrW(m_hWnd, GWLP_ID, id);
    if (windowName)
        ::SetWindowTextW(m_hWnd, windowName);
    return TRUE;
}

IUnknown* CWnd::GetControlUnknown() const
{
    return m_pCtrlSite ? m_pCtrlSite->GetControlUnknown() : nullptr;
}

BOOL CWnd::Attach(HWND hWnd)
{
    if (m_hWnd || !hWnd)
        return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hWnd = m_hWnd;
    if (m_bPermanent)
        DetachPermanent();
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::AttachPermanent(HWND hWnd)
{
    m_hWnd = hWnd;
    ::SetPropW(hWnd, kObjectProperty, this);
    m_bPermanent = true;
}

void CWnd::DetachPermanent()
{
    if (m_hWnd && ::GetPropW(m_hWnd, kObjectProperty) == this)
        ::RemovePropW(m_hWnd, kObjectProperty);
    m_bPermanent = false;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    AttachPermanent(hWnd);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_pCtrlSite) {
        // The control's window goes with the control.
        COleControlSite* site = m_pCtrlSite;
        m_pCtrlSite = nullptr;
        site->DestroyControl();
        site->Release();
        m_hWnd = nullptr;
        return TRUE;
    }
    if (!m_hWnd)
        return FALSE;
    const HWND hWnd = m_hWnd;
    const BOOL destroyed = ::DestroyWindow(hWnd);
    if (m_hWnd == hWnd && !::IsWindow(hWnd))
        Detach();
    return destroyed;
}

// ---------------------------------------------------------------------------------------------
// Messages

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP map = {nullptr, nullptr, 0};
    return &map;
}

const AFX_EVENTSINKMAP* CWnd::GetThisEventSinkMap()
{
    static const AFX_EVENTSINKMAP map = {nullptr, nullptr, 0};
    return &map;
}

LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hWnd);
    if (!wnd && t_pCreating) {
        wnd = t_pCreating;
        t_pCreating = nullptr;
        wnd->AttachPermanent(hWnd);
    }
    if (!wnd)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    try {
        CCurrentMessage current(wnd->m_currentMsg, hWnd, message, wParam, lParam);
        if (message == WM_NCDESTROY)
            return wnd->OnNcDestroyMessage(wParam, lParam);
        return wnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return 0;
}

LRESULT CWnd::OnNcDestroyMessage(WPARAM wParam, LPARAM lParam)
{
    const WNDPROC super = m_pfnSuper;
    const HWND hWnd = m_hWnd;
    LRESULT result = 0;
    if (super) {
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        m_pfnSuper = nullptr;
        result = ::CallWindowProcW(super, hWnd, WM_NCDESTROY, wParam, lParam);
    } else {
        result = ::DefWindowProcW(hWnd, WM_NCDESTROY, wParam, lParam);
    }
    Detach();
    PostNcDestroy();
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT result = DispatchMessageMap(message, wParam, lParam, handled);
    return handled ? result : DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    const UINT command = message == WM_COMMAND ? LOWORD(wParam) : 0;
    const AFX_MSGMAP_ENTRY* const entry = FindMapEntry(GetMessageMap(), [message, command](const AFX_MSGMAP_ENTRY& e) {
        return e.nMessage == message && e.nID == command;
    });
    handled = entry != nullptr;
    return entry ? entry->pfn(this, wParam, lParam) : 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

BOOL CWnd::OnEvent(int controlId, DISPID dispid, DISPPARAMS* params)
{
    const AFX_EVENTSINKMAP_ENTRY* const entry =
        FindMapEntry(GetEventSinkMap(), [controlId, dispid](const AFX_EVENTSINKMAP_ENTRY& e) {
            return e.nCtrlID == controlId && e.dispid == dispid;
        });
    if (!entry)
        return FALSE;
    entry->pfn(this, params);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Window functions

CWnd* CWnd::GetParent() const
{
    return m_hWnd ? FromHandle(::GetParent(m_hWnd)) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return m_hWnd ? FromHandle(::GetDlgItem(m_hWnd, id)) : nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return m_hWnd ? ::GetDlgCtrlID(m_hWnd) : 0;
}

BOOL CWnd::ShowWindow(int command)
{
    return m_hWnd ? ::ShowWindow(m_hWnd, command) : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_hWnd ? ::IsWindowVisible(m_hWnd) : FALSE;
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    if (m_pCtrlSite) {
        m_pCtrlSite->MoveControl(rect, repaint);
        return;
    }
    if (m_hWnd)
        ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return m_hWnd ? ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags) : FALSE;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!m_hWnd || !placement)
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (!m_hWnd || !placement)
        return FALSE;
    if (m_pCtrlSite) {
        MoveWindow(placement->rcNormalPosition, TRUE);
        return TRUE;
    }
    return ::SetWindowPlacement(m_hWnd, placement);
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (rect && !(m_hWnd && ::GetClientRect(m_hWnd, rect)))
        ::SetRectEmpty(rect);
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (rect && !(m_hWnd && ::GetWindowRect(m_hWnd, rect)))
        ::SetRectEmpty(rect);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (m_hWnd && rect)
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::SetWindowText(LPCWSTR text)
{
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, text ? text : L"");
}

CString CWnd::GetWindowText() const
{
    CString text;
    if (!m_hWnd)
        return text;
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (length > 0) {
        LPWSTR buffer = text.GetBuffer(length + 1);
        const int copied = ::GetWindowTextW(m_hWnd, buffer, length + 1);
        text.ReleaseBuffer(copied > 0 ? copied : 0);
    }
    return text;
}

DWORD CWnd::GetStyle() const
{
    return m_hWnd ? static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)) : 0;
}

BOOL CWnd::RedrawWindow(const RECT* update, HRGN region, UINT flags)
{
    return m_hWnd ? ::RedrawWindow(m_hWnd, update, region, flags) : FALSE;
}

void CWnd::Invalidate(BOOL erase)
{
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, erase);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd ? ::PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    return m_hWnd ? ::SetTimer(m_hWnd, id, elapse, nullptr) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return m_hWnd ? ::KillTimer(m_hWnd, id) : FALSE;
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (!m_hWnd)
        return;
    HWND over = alternateOwner ? alternateOwner->m_hWnd : nullptr;
    if (!over)
        over = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT area = {};
    if (over && ::IsWindowVisible(over) && !::IsIconic(over)) {
        ::GetWindowRect(over, &area);
    } else {
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
        area = info.rcWork;
    }
    RECT own = {};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    if (GetStyle() & WS_CHILD) {
        POINT corner = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &corner);
        x = corner.x;
        y = corner.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* AfxGetMainWnd()
{
    const HWND active = ::GetActiveWindow();
    return active ? CWnd::FromHandle(::GetAncestor(active, GA_ROOT)) : nullptr;
}
