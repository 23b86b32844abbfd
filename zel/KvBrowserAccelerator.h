#pragma once
// The process-wide accelerator registry of the browser windows: while a browser window is
// registered, a WH_GETMESSAGE hook of its thread offers each message taken off the queue for a
// window inside that browser (the control's own windows) to the control's in-place active
// object before it is dispatched, so that the page's keyboard shortcuts work inside the login
// dialog's message loop. Used on the user-interface thread of the browser windows only.
#include <windows.h>
#include <ole2.h>

// Adds an entry (the object gets a reference); the first entry installs the hook on the calling
// thread. A NULL object registers nothing. Called by the browser window once its control exists.
void RegisterBrowserAccelerator(HWND browserWindow, IOleInPlaceActiveObject* object);
// Removes every entry of the window and releases their objects; the last removal takes the hook
// out. A window never registered changes nothing. Called when the browser window goes.
void UnregisterBrowserAccelerator(HWND browserWindow);
// The hook procedure: a message taken off the queue whose window is a descendant of a
// registered window goes to the entries' TranslateAccelerator in registration order; S_OK
// consumes it (the whole MSG is zeroed, so nothing is dispatched).
LRESULT CALLBACK BrowserAcceleratorHookProc(int code, WPARAM wParam, LPARAM lParam);

// For the tests: the number of entries, whether the hook is installed, and whether the window
// has an entry.
size_t GetBrowserAcceleratorCount();
BOOL IsBrowserAcceleratorHookInstalled();
BOOL IsBrowserAcceleratorRegistered(HWND browserWindow);
