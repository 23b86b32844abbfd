// The start-up benchmark's yardstick: a DLL that does nothing when it is loaded.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
