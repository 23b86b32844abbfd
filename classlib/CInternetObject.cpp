/*
 * Wraps one WinINet handle and passes option calls on to WinINet. The class's SetOption and
 * QueryOption hand their handle to the Kv functions; the DWORD overloads turn a number into a
 * buffer and length for the general ones. These test the handle with IsOpen before WinINet sees
 * it.
 */
#include "classlib/CInternetObject.h"

namespace {

bool IsOpen(HINTERNET handle)
{
    if (handle)
        return true;
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

BOOL KvSetInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    // A NULL handle ends here: the && skips WinINet, so the error IsOpen set is the one the caller
    // reads.
    return IsOpen(handle) && ::InternetSetOptionW(handle, option, buffer, bufferLength);
}

BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    return IsOpen(handle) && ::InternetQueryOptionW(handle, option, buffer, bufferLength);
}

BOOL KvSetInternetOption(HINTERNET handle, DWORD option, DWORD value)
{
    return KvSetInternetOption(handle, option, &value, sizeof(value));
}

BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, DWORD& value)
{
    // In and out: WinINet reads the room offered, 4 bytes, and writes back the size used.
    DWORD length = sizeof(value);
    return KvQueryInternetOption(handle, option, &value, &length);
}

CInternetObject::~CInternetObject()
{
    // The base's own Close: a derived class's part is gone by now.
    CInternetObject::Close();
}

void CInternetObject::Close()
{
    m_hInternet.Close();
}

BOOL CInternetObject::SetOption(DWORD option, DWORD value, DWORD)
{
    return KvSetInternetOption(m_hInternet, option, value);
}

BOOL CInternetObject::SetOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD)
{
    return KvSetInternetOption(m_hInternet, option, buffer, bufferLength);
}

BOOL CInternetObject::QueryOption(DWORD option, DWORD& value) const
{
    return KvQueryInternetOption(m_hInternet, option, value);
}

BOOL CInternetObject::QueryOption(DWORD option, LPVOID buffer, LPDWORD bufferLength) const
{
    return KvQueryInternetOption(m_hInternet, option, buffer, bufferLength);
}
