// The DLL entry of a module built on the class library. The C runtime has built the module's
// global objects (the application object among them) before it calls DllMain, and destroys
// them after DllMain has seen the detach.
//
// Executables that link the class library never reference DllMain, so this object file stays
// out of them; the plug-in links the library whole.
#include "classlib/CWinApp.h"
#include "classlib/KvHostCall.h"
#include "classlib/ModuleState.h"

#include <cwchar>

namespace {

bool g_bRunning = false;   // InitInstance succeeded and ExitInstance has not run yet

CString ModuleTitle(HINSTANCE module)
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    CString title(path, length < MAX_PATH ? static_cast<int>(length) : 0);
    title = title.Mid(title.ReverseFind(L'\\') + 1);
    const int dot = title.ReverseFind(L'.');
    return dot > 0 ? title.Left(dot) : title;
}

// Start-up must not let an exception leave the entry: the loader would not survive it.
BOOL RunInitInstance(CWinApp* app)
{
    return KvHostCall(FALSE, [app] { return app->InitInstance(); });
}

void RunExitInstance(CWinApp* app)
{
    KvHostCall([app] { app->ExitInstance(); });
}

BOOL ProcessAttach(HINSTANCE instance)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return TRUE;
    app->m_hInstance = instance;
    if (!app->m_pszAppName)
        app->SetAppName(ModuleTitle(instance));
    if (!RunInitInstance(app)) {
        RunExitInstance(app);
        return FALSE;
    }
    g_bRunning = true;
    return TRUE;
}

void ProcessDetach()
{
    // After a failed attach ExitInstance has run already.
    if (!g_bRunning)
        return;
    g_bRunning = false;
    if (CWinApp* app = AfxGetApp())
        RunExitInstance(app);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return ProcessAttach(instance);
    case DLL_PROCESS_DETACH:
        ProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}
