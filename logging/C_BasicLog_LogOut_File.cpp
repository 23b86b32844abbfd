#include "logging/C_BasicLog_LogOut_File.h"

#include "classlib/AfxFullPath.h"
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

// "<title>.<what>-<yyyymmdd-hhmmss>[-<n>]<extension>" beside the file, a name not yet taken.
CString AsideName(const CString& path, LPCWSTR what)
{
    SYSTEMTIME now = {};
    KvSeams::LocalTime(&now);
    CString stem;
    stem.Format(L"%s%s.%s-%04u%02u%02u-%02u%02u%02u", static_cast<LPCWSTR>(FolderOf(path)),
                static_cast<LPCWSTR>(TitleOf(path)), what, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
    CString name = stem + ExtensionOf(path);
    for (int n = 2; Exists(name); ++n)
        name.Format(L"%s-%d%s", static_cast<LPCWSTR>(stem), n, static_cast<LPCWSTR>(ExtensionOf(path)));
    return name;
}

// Moves the file out of the way under a name of its own and notes why and where.
void SetAside(const CString& path, LPCWSTR what, const CString& why, std::vector<CString>& notes)
{
    const CString aside = AsideName(path, what);
    const BOOL moved = ::MoveFileW(path, aside);
    CString note;
    note.Format(L"%s, %s %s", static_cast<LPCWSTR>(why), moved ? L"kept as" : L"not moved to",
                static_cast<LPCWSTR>(aside));
    notes.push_back(note);
}

CString SideLogName(const CString& path, int number)
{
    CString name;
    name.Format(L"%s%s-%d%s", static_cast<LPCWSTR>(FolderOf(path)), static_cast<LPCWSTR>(TitleOf(path)), number,
                static_cast<LPCWSTR>(ExtensionOf(path)));
    return name;
}

} // namespace

C_BasicLog_LogOut_File::C_BasicLog_LogOut_File(LPCWSTR path, int level, DWORD minimumSize, DWORD maximumSize,
                                               LPCWSTR password)
    : m_appender(std::wstring(), minimumSize, maximumSize), m_mode(kZip), m_level(level),
      m_password(password ? password : L"")
{
    // Made full first, so the stored file and its working copy agree whatever the current folder.
    CString configured = AfxFullPath(path);
    m_appender.SetPath(std::wstring(static_cast<LPCWSTR>(configured)));
    m_mode = ModeOf(configured);
    if (m_mode != kPlain) {
        Notes notes;
        configured = ClaimLog(configured, notes);
        CheckPassword(notes);
        if (m_mode == kZip)
            UnpackArchive(configured);
        OpenEnciphered(m_mode == kZip ? WithExtension(configured, L".CRP") : configured, notes);
        // Said at the first line the output takes, when the other outputs are there to hear it.
        m_appender.Health().WatchStore(m_mode == kZip ? WithExtension(m_encipheredPath, L".ZIP") : m_encipheredPath,
                                       GetWorkingPath());
        m_appender.Health().CheckStoreWhenDue();
        for (const CString& note : notes)
            m_appender.AppendLine(note);
    }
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

// The file cipher takes at most kMaxPasswordBytes: a longer password could never encipher the
// log, which would stay plain in the cache folder.
void C_BasicLog_LogOut_File::CheckPassword(Notes& notes)
{
    if (static_cast<unsigned>(CStringA(m_password).GetLength()) <= KvCrp::kMaxPasswordBytes)
        return;
    CString note;
    note.Format(L"LOG-ERR: log password refused: longer than %u bytes; the log is enciphered with the default password",
                KvCrp::kMaxPasswordBytes);
    notes.push_back(note);
    m_password = kDefaultPassword;
}

// The log, or the first numbered file beside it that no other output holds.
CString C_BasicLog_LogOut_File::ClaimLog(const CString& path, Notes& notes)
{
    if (m_lock.Take(path))
        return path;
    CString side;
    for (int number = 2; number <= kMaxSideLogs; ++number) {
        side = SideLogName(path, number);
        if (m_lock.Take(side))
            break;
    }
    if (!m_lock.IsHeld())   // every numbered file in use: a name no other process takes
        side = SideLogName(path, static_cast<int>(::GetCurrentProcessId()));
    CString note;
    note.Format(L"LOG-WARN: log file %s is in use by another process; this process logs to %s",
                static_cast<LPCWSTR>(path), static_cast<LPCWSTR>(side));
    notes.push_back(note);
    return side;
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

// The working copy's name holds the tag of the stored file's folder and title, so logs of the
// same title in different folders keep apart.
void C_BasicLog_LogOut_File::OpenEnciphered(const CString& crpPath, Notes& notes)
{
    m_encipheredPath = WithExtension(crpPath, L".CRP");
    const CString working = GetWorkingFolder() + TitleOf(crpPath) + L"-" + CLogFileLock::Tag(crpPath) + L".LOG";
    m_appender.SetPath(std::wstring(static_cast<LPCWSTR>(working)));
    if (!Exists(m_encipheredPath))
        return;
    if (Exists(working)) {
        // A run that ended without closing its log left its working copy: it goes on, and the
        // stored file, whose text it may not hold, is kept beside.
        SetAside(m_encipheredPath, L"kept", L"LOG-WARN: stored log " + m_encipheredPath +
                                               L" was found beside an unfinished working copy", notes);
        return;
    }
    const int result = DecryptFileWithPassword(CStringA(m_password), m_encipheredPath, working);
    if (result == KvCrp::kOk) {
        ::DeleteFileW(m_encipheredPath);
        return;
    }
    CString why;
    why.Format(L"LOG-ERR: stored log %s could not be deciphered (result %d)", static_cast<LPCWSTR>(m_encipheredPath),
               result);
    SetAside(m_encipheredPath, L"unreadable", why, notes);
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
    if (m_mode != kPlain) {
        CloseEnciphered();
        const DWORD error = ::GetLastError();
        if (Exists(GetWorkingPath()))   // kept: it could not be stored
            m_appender.Health().NoteUnstored(error);
    }
    m_appender.Health().Report();
}

// A stored file that this output did not decipher is never replaced: the log then goes beside
// it, enciphered or packed under a name of its own.
void C_BasicLog_LogOut_File::CloseEnciphered()
{
    const CString working = GetWorkingPath();
    if (!Exists(working) || !Encipher(working) || m_mode != kZip)
        return;
    CString archive = WithExtension(m_encipheredPath, L".ZIP");
    if (Exists(archive))
        archive = AsideName(archive, L"kept");
    LPCWSTR files[] = {m_encipheredPath};
    CInfoZip zip;
    if (zip.Zip(archive, files, 1))
        ::DeleteFileW(m_encipheredPath);
}

bool C_BasicLog_LogOut_File::Encipher(const CString& working)
{
    if (Exists(m_encipheredPath))
        m_encipheredPath = AsideName(m_encipheredPath, L"kept");
    if (EncryptFileWithPassword(CStringA(m_password), working, m_encipheredPath) != KvCrp::kOk)
        return false;
    ::DeleteFileW(working);
    return true;
}

void C_BasicLog_LogOut_File::Write(int level, LPCWSTR line)
{
    // Its own notes go to the other outputs only.
    if (m_level < level || !line || m_appender.Health().IsReporting())
        return;
    m_appender.AppendLine(line);
    m_appender.Health().Report();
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
