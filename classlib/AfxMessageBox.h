#pragma once
// The module's message boxes. The application object routes them through its DoMessageBox
// with AfxSetMessageBoxHandler; until then they go to KvSeams::ShowMessageBox.
#include <windows.h>

using AfxMessageBoxHandler = int (*)(LPCWSTR text, UINT type, UINT helpId);

int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text is a string resource of AfxGetResourceHandle().
int AfxMessageBox(UINT id, UINT type = MB_OK, UINT helpId = 0);

// Replaces the handler (nullptr: the default one); returns the previous handler.
AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler handler) noexcept;
