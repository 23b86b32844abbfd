#include "classlib/SystemMessage.h"

#include "classlib/CHandleT.h"

CString KvSystemMessageText(DWORD error, DWORD source, HMODULE module)
{
    LPWSTR buffer = nullptr;
    const DWORD length = ::FormatMessageW(source | FORMAT_MESSAGE_ALLOCATE_BUFFER
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          module, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                          nullptr);
    const CLocalMemory owner(buffer);   // the copy below may throw
    CString text;
    if (length && buffer)
        text = CString(buffer, static_cast<int>(length));
    text.TrimRight();
    return text;
}
