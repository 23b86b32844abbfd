#include "classlib/AfxFullPath.h"

CString AfxFullPath(LPCWSTR fileName)
{
    if (!fileName || !*fileName)
        return CString();
    const DWORD needed = ::GetFullPathNameW(fileName, 0, nullptr, nullptr);
    if (needed == 0)
        return CString(fileName);
    CString full;
    const DWORD written = ::GetFullPathNameW(fileName, needed, full.GetBuffer(static_cast<int>(needed)), nullptr);
    full.ReleaseBuffer(written < needed ? static_cast<int>(written) : 0);
    return full.IsEmpty() ? CString(fileName) : full;
}
