#include "logging/CKvLogger.h"

#include "app/CKorvaZELApp.h"
#include "app/CKvHook.h"
#include "logging/C_BasicLog_LogOut_File_Delayed.h"

#include <algorithm>
#include <new>

namespace {

int SettingInt(LPCWSTR key, int defaultValue)
{
    CKorvaZELApp* app = KvGetApp();
    return app ? app->GetInt(CKvLogger::kSection, key, defaultValue) : defaultValue;
}

CString SettingString(LPCWSTR key, LPCWSTR defaultValue)
{
    CString value(defaultValue);
    if (CKorvaZELApp* app = KvGetApp())
        app->GetString(value, CKvLogger::kSection, key, defaultValue);
    return value;
}

} // namespace

CKvLogger::CKvLogger()
    : m_ringBuffer(kRingChars), m_log(&m_multiplier), m_pStarted(nullptr), m_pFileOutput(nullptr),
      m_pExtraOutput(nullptr), m_nInstances(0)
{
    m_ringBuffer.SetLevel(LOG_DEBUG3);
    g_pBasicLog = &m_log;
    m_multiplier.Add(&m_ringBuffer);
}

CKvLogger::~CKvLogger()
{
    SetExtraOutput(nullptr);
    if (m_pStarted) {
        BasicLog_Write(&m_log, LOG_ERR,
                       L"APPL-ERR: There are %ld open object instances when freeing the DLL",
                       static_cast<long>(m_nInstances));
        m_nInstances = 1;
        Shutdown();
    }
    CKvHook::RemoveMagic(m_strMagicWord);
    if (g_pBasicLog == &m_log)
        g_pBasicLog = nullptr;
}

void CKvLogger::LogAppSettings()
{
}

void CKvLogger::Init(LPCWSTR logfileDefault, int loglevelDefault, BOOL logdelayedDefault,
                     DWORD logminsizeDefault, DWORD logmaxsizeDefault)
{
    ApplyRingSize(SettingInt(L"ringbufsize", static_cast<int>(kRingChars)));
    m_ringBuffer.SetLevel(SettingInt(L"ringbufloglevel", LOG_EMERG));
    InitFileOutput(logfileDefault, loglevelDefault, logdelayedDefault, logminsizeDefault,
                   logmaxsizeDefault);
    m_strMagicWord = SettingString(L"hook_magic", kDefaultMagicWord);
    // The save-log dialog is not part of the module yet: the word is registered without a
    // callback, so typing it opens nothing.
    CKvHook::AddMagic(m_strMagicWord, nullptr);
}

void CKvLogger::ApplyRingSize(int requested)
{
    DWORD capacity = static_cast<DWORD>(requested);
    if (requested <= 0)
        capacity = kMinRingChars;
    else if (capacity > kMaxRingChars)
        capacity = kMaxRingChars;

    BOOL resized = FALSE;
    BOOL failed = FALSE;
    m_ringBuffer.LockRing();
    try {
        if (!m_ringBuffer.HasWrapped())
            resized = m_ringBuffer.Resize(std::max(capacity, m_ringBuffer.GetFill()));
    } catch (CException* e) {
        e->Delete();
        failed = TRUE;
    } catch (const std::bad_alloc&) {
        failed = TRUE;
    }
    m_ringBuffer.UnlockRing();

    if (capacity != static_cast<DWORD>(requested))
        BasicLog_Write(&m_log, LOG_WARNING, L"ringbufsize %ld out of range, %lu used",
                       static_cast<long>(requested), capacity);
    if (failed)
        BasicLog_Write(&m_log, LOG_ERR, L"ring buffer of %lu characters not allocated, %lu kept",
                       capacity, m_ringBuffer.GetCapacity());
    else if (!resized)
        BasicLog_Write(&m_log, LOG_DEBUG, L"ring buffer has wrapped, ringbufsize ignored");
}

void CKvLogger::InitFileOutput(LPCWSTR logfileDefault, int loglevelDefault, BOOL logdelayedDefault,
                               DWORD logminsizeDefault, DWORD logmaxsizeDefault)
{
    C_BasicLog_SingleLock lock(BASICLOG_SOURCE_FILE, __LINE__, &m_lock, TRUE);
    ++m_nInstances;
    if (m_pStarted)
        return;
    const CString logfile = SettingString(L"logfile", logfileDefault);
    const BOOL delayed = SettingInt(L"logdelayed", logdelayedDefault) != 0;
    const int level = SettingInt(L"loglevel", loglevelDefault);
    const DWORD minSize = static_cast<DWORD>(SettingInt(L"logminsize", static_cast<int>(logminsizeDefault)));
    const DWORD maxSize = static_cast<DWORD>(SettingInt(L"logmaxsize", static_cast<int>(logmaxsizeDefault)));
    if (!logfile.IsEmpty()) {
        m_pFileOutput = CreateFileOutput(logfile, delayed, level, minSize, maxSize);
        AddOutput(m_pFileOutput);
    }
    m_pStarted = &m_multiplier;
    m_log.ReplaceOutput(&m_multiplier);
}

C_BasicLog_LogOut* CKvLogger::CreateFileOutput(const CString& path, BOOL delayed, int level,
                                               DWORD minSize, DWORD maxSize) const
{
    const CString password = SettingString(L"logpassword", C_BasicLog_LogOut_File::kDefaultPassword);
    if (delayed)
        return new C_BasicLog_LogOut_File_Delayed(path, level, minSize, maxSize, password);
    return new C_BasicLog_LogOut_File(path, level, minSize, maxSize, password);
}

void CKvLogger::Shutdown()
{
    C_BasicLog_SingleLock lock(BASICLOG_SOURCE_FILE, __LINE__, &m_lock, TRUE);
    if (m_nInstances > 0)
        --m_nInstances;
    if (m_nInstances != 0 || !m_pStarted)
        return;
    m_log.ReplaceOutput(nullptr);
    m_pStarted = nullptr;
    if (m_pFileOutput) {
        m_multiplier.Remove(m_pFileOutput);
        delete m_pFileOutput;
        m_pFileOutput = nullptr;
    }
}

void CKvLogger::SetExtraOutput(C_BasicLog_LogOut* output)
{
    if (m_pExtraOutput) {
        RemoveOutput(m_pExtraOutput);
        delete m_pExtraOutput;
    }
    m_pExtraOutput = output;
    if (output)
        AddOutput(output);
}

void CKvLogger::AddOutput(C_BasicLog_LogOut* output)
{
    C_BasicLog_LogOut* const current = m_log.ReplaceOutput(nullptr);
    m_multiplier.Add(output);
    m_log.ReplaceOutput(current);
}

void CKvLogger::RemoveOutput(C_BasicLog_LogOut* output)
{
    C_BasicLog_LogOut* const current = m_log.ReplaceOutput(nullptr);
    m_multiplier.Remove(output);
    m_log.ReplaceOutput(current);
}
