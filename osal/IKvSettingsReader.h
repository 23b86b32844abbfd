#pragma once
// What a component needs of the module's settings reader: string and integer settings by section
// and key, with the default given at the reading site and nothing written back. Lets the log
// library read its settings without knowing the application object.
#include "classlib/CString.h"

#include <windows.h>

class IKvSettingsReader
{
public:
    virtual CString ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) = 0;
    virtual int ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) = 0;

protected:
    ~IKvSettingsReader() = default;
};
