#pragma once
// What the file system knows of one file. Starts zeroed.
#include <windows.h>
#include "classlib/CTime.h"

struct CFileStatus {
    CTime m_ctime;                    // creation
    CTime m_mtime;                    // last modification
    CTime m_atime;                    // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;             // CFile::Attribute bits
    BYTE _m_padding = 0;
    WCHAR m_szFullName[MAX_PATH] = {};
};
