#pragma once
// A log output that appends each line to a UTF-16 log file, opening and closing the file for
// every line, and cuts the file back when it grows too large. The extension of the path
// chooses the mode: ".LOG" a plain file; ".CRP" a file enciphered with a password; any other
// (".ZIP" among them) the enciphered file packed into "<title>.ZIP". The enciphered modes work
// on a plain copy in the Internet cache folder, deciphered (and unpacked) at construction and
// enciphered (and packed) again at destruction. Only one output at a time works on a stored
// log; another (in this or any process) logs into a numbered file of its own beside it.
// When the working file cannot be created or written, or the stored file's folder would not
// take it, the output says so once through the process's log (its own lines excepted), and
// once more when it can again (CLogFileHealth).
#include "classlib/classlib.h"
#include "logging/CLogFileAppender.h"
#include "logging/CLogFileLock.h"
#include "logging/C_BasicLog_LogOut.h"

#include <atomic>
#include <vector>

class C_BasicLog_LogOut_File : public C_BasicLog_LogOut
{
public:
    enum Mode { kPlain = 0, kZip = 1, kEnciphered = 2 };
    static constexpr LPCWSTR kDefaultPassword = L"KVLOG";
    // Numbered files "<title>-2" to "<title>-99" take the lines of outputs that find the log in use.
    static constexpr int kMaxSideLogs = 99;

    C_BasicLog_LogOut_File(LPCWSTR path, int level, DWORD minimumSize, DWORD maximumSize,
                           LPCWSTR password = kDefaultPassword);
    ~C_BasicLog_LogOut_File() override;
    C_BasicLog_LogOut_File(const C_BasicLog_LogOut_File&) = delete;
    C_BasicLog_LogOut_File& operator=(const C_BasicLog_LogOut_File&) = delete;

    BOOL IsDisabled() override { return FALSE; }
    void Write(int level, LPCWSTR line) override;
    DWORD GetMaxDepth() override { return 255; }
    int GetLevel() override { return m_level; }
    void SetLevel(int level) override { m_level = level; }
    UINT GetPrefixFlags() override { return 0xF; }

    // The working file opened for appending (see CLogFileAppender); null when it cannot be.
    FILE* OpenForAppend() const { return m_appender.OpenForAppend(); }

    // The last attempt on the working file, or on the stored file's folder, failed.
    bool IsFileFailing() const { return m_appender.Health().IsFailing(); }

    int GetMode() const { return m_mode; }
    CString GetWorkingPath() const { return CString(m_appender.GetPath().c_str()); }
    const CString& GetEncipheredPath() const { return m_encipheredPath; }

    // Where the working copies of the enciphered modes are kept; empty (the default) is the
    // Internet cache folder.
    static void SetWorkingFolder(LPCWSTR folder);
    static CString GetWorkingFolder();

protected:
    const CLogFileAppender& Appender() const { return m_appender; }

private:
    using Notes = std::vector<CString>;

    static int ModeOf(const CString& path);
    void CheckPassword(Notes& notes);
    CString ClaimLog(const CString& path, Notes& notes);
    void UnpackArchive(const CString& path);
    void OpenEnciphered(const CString& crpPath, Notes& notes);
    void WriteHeader();
    void CloseEnciphered();
    bool Encipher(const CString& working);

    CLogFileAppender m_appender;    // the working path and the sizes
    CString m_encipheredPath;       // empty in the plain mode
    int m_mode;
    std::atomic<int> m_level;
    CString m_password;
    CLogFileLock m_lock;            // held from construction to the end of destruction
};
