#pragma once
// The path class as the rest of the module uses it: paths handed in and out as CString.
#include "classlib/CString.h"
#include "osal/KvPath.h"

namespace KvOSAL {

class CStringPath : public KvPath
{
public:
    CStringPath() = default;
    CStringPath(const CStringPath& src) = default;
    explicit CStringPath(const KvPath& src) : KvPath(src) {}
    CStringPath(const CString& path) : KvPath(KvString(static_cast<LPCWSTR>(path))) {}
    explicit CStringPath(const wchar_t* path) : KvPath(KvString(path)) {}

    using KvPath::operator=;
    CStringPath& operator=(const CStringPath& src) = default;
    virtual CStringPath& operator=(const CString& path);
    virtual const wchar_t* c_str() const;

    CString GetFolderString() const;     // root + directory
    CString GetFileNameString() const;   // file title + extension
    CString GetFileTitle() const;        // file name without its last extension
    CString GetDrive() const;            // root
};

} // namespace KvOSAL

using KvOSAL::CStringPath;
