/*
 * Takes the 64-bit length from the attributes found under the file's name, or, when they are
 * missing or report zero, from a seek to the end of the open handle.
 */
#include "zel/CFile64.h"

ULONGLONG CFile64::GetLength64()
{
    ULONGLONG length = kLengthFailed;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!m_strFileName.IsEmpty() && ::GetFileAttributesExW(m_strFileName, GetFileExInfoStandard, &data)
        && (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0)) {
        length = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } else {
        LARGE_INTEGER end = {};
        LARGE_INTEGER distance = {};
        if (::SetFilePointerEx(m_hFile, distance, &end, FILE_END))
            length = static_cast<ULONGLONG>(end.QuadPart);
    }
    // Undoes the seek to the end.
    LARGE_INTEGER start = {};
    ::SetFilePointerEx(m_hFile, start, nullptr, FILE_BEGIN);
    return length;
}
