#include "zel/KvSettings.h"

#include "app/CKorvaZELApp.h"
#include "logging/basic_log.h"

CString KvReadSetting(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    CString value(defaultValue);
    if (CKorvaZELApp* app = KvGetApp())
        app->GetString(value, section, key, defaultValue);
    return value;
}

namespace {

int ReadStoredInt(LPCWSTR key, int defaultValue)
{
    if (CKorvaZELApp* app = KvGetApp())
        return app->GetInt(kInternetSettingsSection, key, defaultValue, TRUE);
    return defaultValue;
}

void WriteProfileInt(LPCWSTR key, int value)
{
    if (CKorvaZELApp* app = KvGetApp())
        app->WriteProfileInt(kInternetSettingsSection, key, value);
}

void LogReplaced(LPCWSTR key, int stored, int used)
{
    BasicLog_Write(g_pBasicLog, LOG_WARNING, L"Internet_Settings: %s %d out of range, %d used", key, stored, used);
}

} // namespace

int GetInternetBufferSize() { return ReadStoredInt(L"BufferSize", kDefaultBufferSize); }
int GetInternetRetries() { return ReadStoredInt(L"Retries", kDefaultRetries); }
int GetInternetTimeout() { return ReadStoredInt(L"Timeout", kDefaultTimeout); }
int GetInternetCallbackTimeout() { return ReadStoredInt(L"CallbackTimeout", kDefaultCallbackTimeout); }

void SetInternetBufferSize(int value) { WriteProfileInt(L"BufferSize", value); }
void SetInternetRetries(int value) { WriteProfileInt(L"Retries", value); }
void SetInternetTimeout(int value) { WriteProfileInt(L"Timeout", value); }
void SetInternetCallbackTimeout(int value) { WriteProfileInt(L"CallbackTimeout", value); }

int GetTransferBufferSize()
{
    const int stored = GetInternetBufferSize();
    int used = stored;
    if (used < kMinTransferBufferSize)
        used = kMinTransferBufferSize;
    else if (used > kMaxTransferBufferSize)
        used = kMaxTransferBufferSize;
    if (used != stored)
        LogReplaced(L"BufferSize", stored, used);
    return used;
}

int GetTransferRetries()
{
    const int stored = GetInternetRetries();
    if (stored >= 0)
        return stored;
    LogReplaced(L"Retries", stored, 0);
    return 0;
}

int GetTransferTimeout()
{
    const int stored = GetInternetTimeout();
    if (stored > 0)
        return stored;
    LogReplaced(L"Timeout", stored, kDefaultTimeout);
    return kDefaultTimeout;
}

int GetTransferCallbackInterval()
{
    const int stored = GetInternetCallbackTimeout();
    return stored > 0 ? stored : 0;
}

CString GetInternetSettingsMagic()
{
    return KvReadSetting(kInternetSettingsSection, L"HookMagic", kDefaultHookMagic);
}
