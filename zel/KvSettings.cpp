#include "zel/KvSettings.h"

#include "app/CKorvaZELApp.h"

CString KvReadSetting(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    CString value(defaultValue);
    if (CKorvaZELApp* app = KvGetApp())
        app->GetString(value, section, key, defaultValue);
    return value;
}
