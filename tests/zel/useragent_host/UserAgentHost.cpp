// Writes the module's user agent, as built inside this executable, to the file named by the
// first argument (UTF-16, no terminator).
#include <windows.h>

#include "zel/KvSystemManager.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    const CString userAgent = CKvSystemManager::GetUserAgent();
    const HANDLE file = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(userAgent.GetLength() * sizeof(wchar_t));
    const BOOL ok = ::WriteFile(file, static_cast<LPCWSTR>(userAgent), size, &written, nullptr);
    ::CloseHandle(file);
    return ok && written == size ? 0 : 4;
}
