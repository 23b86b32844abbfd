#pragma once
#include "classlib/CMap.h"
#include "classlib/CString.h"

// Keys compare case-sensitively.
class CMapStringToPtr : public CMap<CString, LPCWSTR, void*, void*> {
};
