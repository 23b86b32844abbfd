#include "zel/KvSettings.h"

CString KvReadSetting(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    return CString(defaultValue);
}
