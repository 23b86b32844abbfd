#pragma once
// The module's instance and the module its resources (strings, dialogs) are loaded from.
#include <windows.h>

// The module that contains this code (the plug-in DLL, or a test executable).
HINSTANCE AfxGetInstanceHandle() noexcept;
// Starts as AfxGetInstanceHandle(); start-up points it at the localisation resource library.
HINSTANCE AfxGetResourceHandle() noexcept;
void AfxSetResourceHandle(HINSTANCE resources) noexcept;
