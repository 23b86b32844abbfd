#pragma once
// The module's logging part: owns the process's log object, its multiplier with the ring
// buffer, and the optional log file and extra outputs. Built with the application object, so
// logging reaches the ring buffer before anything else runs; Init (from start-up) applies the
// settings of section "logging", Shutdown (from shut-down) stops logging once it has been
// called as often as Init.
#include "classlib/classlib.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/basic_log.h"

class CKvLogger
{
public:
    static constexpr LPCWSTR kSection = L"logging";
    static constexpr LPCWSTR kDefaultMagicWord = L"log";
    static constexpr DWORD kRingChars = 1048576;     // capacity at construction and by default
    // ringbufsize is held to this range; larger values would fail the allocation at start-up.
    static constexpr DWORD kMinRingChars = 4096;      // for 0 and negative values
    static constexpr DWORD kMaxRingChars = 16777216;

    CKvLogger();
    virtual ~CKvLogger();

    CKvLogger(const CKvLogger&) = delete;
    CKvLogger& operator=(const CKvLogger&) = delete;

    // Logs where the settings come from; the application object lists its configuration files.
    virtual void LogAppSettings();

    void Init(LPCWSTR logfileDefault, int loglevelDefault, BOOL logdelayedDefault,
              DWORD logminsizeDefault, DWORD logmaxsizeDefault);
    void InitFileOutput(LPCWSTR logfileDefault, int loglevelDefault, BOOL logdelayedDefault,
                        DWORD logminsizeDefault, DWORD logmaxsizeDefault);
    void Shutdown();
    // Takes ownership of the output (null: none); the previous one is removed and deleted.
    void SetExtraOutput(C_BasicLog_LogOut* output);

    // Puts an output (not owned) into the multiplier, or takes every entry of it out. Lines are
    // held back while the list changes, so no writer sees it half changed.
    void AddOutput(C_BasicLog_LogOut* output);
    void RemoveOutput(C_BasicLog_LogOut* output);

    C_BasicLog_Log& GetLog() { return m_log; }
    C_BasicLog_LogOut_RingBuffer& GetRingBuffer() { return m_ringBuffer; }
    BOOL IsStarted() const { return m_pStarted != nullptr; }
    int GetInstanceCount() const { return m_nInstances; }
    const CString& GetMagicWord() const { return m_strMagicWord; }
    C_BasicLog_LogOut* GetFileOutput() const { return m_pFileOutput; }

private:
    void ApplyRingSize(int requested);
    // The direct or delayed file output; its password is the setting "logpassword".
    C_BasicLog_LogOut* CreateFileOutput(const CString& path, BOOL delayed, int level,
                                        DWORD minSize, DWORD maxSize) const;

    C_BasicLog_LogOut_RingBuffer m_ringBuffer;
    C_BasicLog_Log m_log;                           // writes to m_multiplier
    C_BasicLog_LogOut_Multiplier* m_pStarted;       // the multiplier while logging is started
    C_BasicLog_LogOut_Multiplier m_multiplier;
    C_BasicLog_LogOut* m_pFileOutput;               // owned
    C_BasicLog_LogOut* m_pExtraOutput;              // owned
    CCriticalSection m_lock;                        // taken through C_BasicLog_SingleLock
    int m_nInstances;                               // Init calls not yet matched by Shutdown
    CString m_strMagicWord;
};
