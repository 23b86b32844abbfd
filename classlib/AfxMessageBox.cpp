#include "classlib/AfxMessageBox.h"

#include "classlib/CString.h"
#include "classlib/ModuleState.h"
#include "classlib/Seams.h"

namespace {

// Title of a box shown before the application object takes over: the module's file title.
CString DefaultCaption()
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(AfxGetInstanceHandle(), path, MAX_PATH);
    CString caption(path, length < MAX_PATH ? static_cast<int>(length) : 0);
    caption = caption.Mid(caption.ReverseFind(L'\\') + 1);
    const int dot = caption.ReverseFind(L'.');
    return dot > 0 ? caption.Left(dot) : caption;
}

int DefaultHandler(LPCWSTR text, UINT type, UINT /*helpId*/)
{
    return KvSeams::ShowMessageBox(::GetActiveWindow(), text, DefaultCaption(), type);
}

AfxMessageBoxHandler& HandlerSlot() noexcept
{
    static AfxMessageBoxHandler handler = &DefaultHandler;
    return handler;
}

} // namespace

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId)
{
    return HandlerSlot()(text ? text : L"", type, helpId);
}

int AfxMessageBox(UINT id, UINT type, UINT helpId)
{
    CString text;
    text.LoadString(id);
    return AfxMessageBox(text, type, helpId);
}

AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler handler) noexcept
{
    AfxMessageBoxHandler previous = HandlerSlot();
    HandlerSlot() = handler ? handler : &DefaultHandler;
    return previous;
}
