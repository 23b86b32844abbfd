#pragma once
// The module's instance and the module its resources (strings, dialogs) are loaded from.
#include <windows.h>

// The module that contains this code (the plug-in DLL, or a test executable).
HINSTANCE AfxGetInstanceHandle() noexcept;
// Starts as AfxGetInstanceHandle(); start-up points it at the localisation resource library.
HINSTANCE AfxGetResourceHandle() noexcept;
void AfxSetResourceHandle(HINSTANCE resources) noexcept;

// The module's class-library state, made current on the calling thread for the lifetime of an
// AFX_MAINTAIN_STATE2 (MFC's AFX_MANAGE_STATE). Only the module's export switches to it.
struct AFX_MODULE_STATE
{
    HINSTANCE m_hCurrentInstanceHandle;
};

AFX_MODULE_STATE* AfxGetStaticModuleState() noexcept;
// The state made current on this thread; nullptr outside every switch.
AFX_MODULE_STATE* AfxGetModuleState() noexcept;

class AFX_MAINTAIN_STATE2
{
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) noexcept;
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevious;
};
