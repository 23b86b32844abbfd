#include "logging/C_BasicLog_LogOut_File.h"

#include "classlib/CStringA.h"
#include "classlib/Seams.h"
#include "logging/CInfoZip.h"
#include "logging/PasswordFileCipher.h"
#include "osal/KvPath.h"

#include <shlobj.h>

namespace {

CString& WorkingFolderOverride()
{
    static CString folder;
    return folder;
}

bool Exists(const CString& path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

CString WithExtension(const CString& path, LPCWSTR extension)
{
    KvOSAL::KvPath parts{KvOSAL::KvString(path)};
    parts.SetExtension(KvOSAL::KvString(extension));
    return CString(static_cast<const wchar_t*>(parts.FullPath()));
}

CString TitleOf(const CString& path)
{
    const KvOSAL::KvPath parts{KvOSAL::KvString(path)};
    KvOSAL::KvString root, directory, title, extension;
    parts.GetParts(root, directory, title, extension);
    return CString(static_cast<const wchar_t*>(title));
}

CString FolderOf(const CString& path)
{
    const KvOSAL::KvPath parts{KvOSAL::KvString(path)};
    return CString(static_cast<const wchar_t*>(parts.GetDirectory()));
}

CString ExtensionOf(const CString& path)
{
    const KvOSAL::KvPath parts{KvOSAL::KvString(path)};
    return CString(static_cast<const wchar_t*>(parts.Extension()));
}

CString InternetCacheFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        folder[0] = 0;
    CString result(folder);
    if (result.IsEmpty() || result[result.GetLength() - 1] != L'\\')
        result += L'\\';
    return result;
}

// "<title>.unreadable-<yyyymmdd-hhmmss>.CRP" beside the file.
CString AsideName(const CString& path)
{
    SYSTEMTIME now = {};
    KvSeams::LocalTime(&now);
    CString stamp;
    stamp.Format(L"%s%s.unreadable-%04u%02u%02u-%02u%02u%02u.CRP", static_cast<LPCWSTR>(FolderOf(path)),
                 static_cast<LPCWSTR>(TitleOf(path)), now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond);
    return stamp;
}

} // namespace

C_BasicLog_LogOut_File::C_BasicLog_LogOut_File(LPCWSTR path, int level, DWORD minimumSize, DWORD maximumSize,
                                               LPCWSTR password)
    : m_appender(path ? path : L"", minimumSize, maximumSize), m_mode(kZip), m_level(level),
      m_password(password ? password : L"")
{
    const CString configured(path ? path : L"");
    m_mode = ModeOf(configured);
    if (m_mode == kZip)
        UnpackArchive(configured);
    if (m_mode != kPlain)
        OpenEnciphered(m_mode == kZip ? WithExtension(configured, L".CRP") : configured);
    WriteHeader();
}

int C_BasicLog_LogOut_File::ModeOf(const CString& path)
{
    const CString extension = ExtensionOf(path);
    if (extension.CompareNoCase(L".LOG") == 0)
        return kPlain;
    if (extension.CompareNoCase(L".CRP") == 0)
        return kEnciphered;
    return kZip;
}

// The archive is always "<title>.ZIP", whatever the configured extension, so a log packed at
// the last shutdown is found again.
void C_BasicLog_LogOut_File::UnpackArchive(const CString& path)
{
    const CString archive = WithExtension(path, L".ZIP");
    if (!Exists(archive))
        return;
    CInfoZip zip;
    if (zip.Unzip(archive, FolderOf(archive)))
        ::DeleteFileW(archive);
}

void C_BasicLog_LogOut_File::OpenEnciphered(const CString& crpPath)
{
    const bool stored = Exists(crpPath);
    m_encipheredPath = WithExtension(crpPath, L".CRP");
    const CString working = GetWorkingFolder() + TitleOf(crpPath) + L".LOG";
    m_appender.SetPath(std::wstring(static_cast<LPCWSTR>(working)));
    if (!stored || Exists(working))
        return;
    const int result = DecryptFileWithPassword(CStringA(m_password), CStringA(m_encipheredPath),
                                               CStringA(working));
    if (result == KvCrp::kOk)
        ::DeleteFileW(m_encipheredPath);
    else
        KeepUnreadable(result);
}

// A stored file that does not decipher would be deleted at destruction (both files would
// exist): it is moved aside, and the new log says so.
void C_BasicLog_LogOut_File::KeepUnreadable(int result)
{
    const CString aside = AsideName(m_encipheredPath);
    const BOOL moved = ::MoveFileW(m_encipheredPath, aside);
    CString line;
    line.Format(L"LOG-ERR: stored log %s could not be deciphered (result %d), %s %s",
                static_cast<LPCWSTR>(m_encipheredPath), result, moved ? L"kept as" : L"not moved to",
                static_cast<LPCWSTR>(aside));
    if (!moved)
        m_encipheredPath = aside;   // never overwrite or delete the unreadable file
    m_appender.AppendLine(line);
}

void C_BasicLog_LogOut_File::WriteHeader()
{
    static const LPCWSTR kHeader[] = {
        L"", L"", L"---------------------------------------------------------", L"   START OF NEW LOGGING INSTANCE",
        L"---------------------------------------------------------", L"",
    };
    for (LPCWSTR line : kHeader)
        C_BasicLog_LogOut_File::Write(255, line);
}

C_BasicLog_LogOut_File::~C_BasicLog_LogOut_File()
{
    if (m_mode != kPlain)
        CloseEnciphered();
}

void C_BasicLog_LogOut_File::CloseEnciphered()
{
    CString working = GetWorkingPath();
    if (Exists(m_encipheredPath) && Exists(working))
        ::DeleteFileW(m_encipheredPath);
    if (!Exists(m_encipheredPath) && Exists(working) &&
        EncryptFileWithPassword(CStringA(m_password), CStringA(working), CStringA(m_encipheredPath)) == KvCrp::kOk) {
        ::DeleteFileW(working);
        if (m_mode == kZip)
            working = m_encipheredPath;
    }
    if (m_mode != kZip || ExtensionOf(working).CompareNoCase(L".CRP") != 0)
        return;
    const CString archive = WithExtension(working, L".ZIP");
    LPCWSTR files[] = {working};
    CInfoZip zip;
    if (zip.Zip(archive, files, 1))
        ::DeleteFileW(working);
}

void C_BasicLog_LogOut_File::Write(int level, LPCWSTR line)
{
    if (m_level >= level && line)
        m_appender.AppendLine(line);
}

void C_BasicLog_LogOut_File::SetWorkingFolder(LPCWSTR folder)
{
    CString value(folder ? folder : L"");
    if (!value.IsEmpty() && value[value.GetLength() - 1] != L'\\')
        value += L'\\';
    WorkingFolderOverride() = value;
}

CString C_BasicLog_LogOut_File::GetWorkingFolder()
{
    return WorkingFolderOverride().IsEmpty() ? InternetCacheFolder() : WorkingFolderOverride();
}
