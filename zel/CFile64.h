#pragma once
// The class library's file with a 64-bit length query that also answers for files whose
// attributes report no size.
#include "classlib/CFile.h"

class CFile64 : public CFile
{
public:
    using CFile::CFile;

    static constexpr ULONGLONG kLengthFailed = ~0ULL;

    // The size of the open file, kLengthFailed when it cannot be told; the file pointer is at
    // the start afterwards.
    ULONGLONG GetLength64();
};
