#include "osal/CStringPath.h"

namespace KvOSAL {

namespace {

CString ToCString(const KvString& text)
{
    return CString(static_cast<const wchar_t*>(text), text.GetLength());
}

} // namespace

CStringPath& CStringPath::operator=(const CString& path)
{
    const KvPath temporary(KvString(static_cast<LPCWSTR>(path)));
    static_cast<KvPath&>(*this) = temporary;   // through the virtual slot
    return *this;
}

const wchar_t* CStringPath::c_str() const
{
    return FullPath();
}

CString CStringPath::GetFolderString() const
{
    return ToCString(GetDirectory());
}

CString CStringPath::GetFileNameString() const
{
    return ToCString(GetFileName());
}

CString CStringPath::GetFileTitle() const
{
    KvPath name(GetFileName());
    name.SetExtension(KvString());
    return ToCString(name.FullPath());
}

CString CStringPath::GetDrive() const
{
    return ToCString(Drive());
}

} // namespace KvOSAL
