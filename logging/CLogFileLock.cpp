#include "logging/CLogFileLock.h"

#include "classlib/AfxFullPath.h"
#include "osal/KvPath.h"

namespace {

// The full path without its extension, upper case.
CString NormalisedLog(const CString& path)
{
    KvOSAL::KvPath parts{KvOSAL::KvString(static_cast<LPCWSTR>(AfxFullPath(path)))};
    parts.SetExtension(KvOSAL::KvString());
    CString result(static_cast<const wchar_t*>(parts.FullPath()));
    result.MakeUpper();
    return result;
}

// FNV-1a over the code units.
unsigned long long Hash(const CString& text)
{
    unsigned long long hash = 14695981039346656037ULL;
    for (int i = 0; i < text.GetLength(); ++i) {
        hash ^= static_cast<unsigned short>(text[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

CString CLogFileLock::Tag(const CString& path)
{
    CString tag;
    tag.Format(L"%016I64X", Hash(NormalisedLog(path)));
    return tag;
}

bool CLogFileLock::Take(const CString& path)
{
    Release();
    const CString name = L"Local\\KvLogFile-" + Tag(path);
    ::SetLastError(ERROR_SUCCESS);
    CKernelHandle claim(::CreateMutexW(nullptr, FALSE, name));
    if (!claim.IsValid() || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    m_claim = std::move(claim);
    return true;
}
