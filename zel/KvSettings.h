#pragma once
// The one path by which the zel components read a setting: the application object's
// configuration reader, without writing the default back. While no configuration is loaded
// (tests without the real start-up) the default is the answer.
#include "classlib/classlib.h"

CString KvReadSetting(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue);
