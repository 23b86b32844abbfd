#pragma once
#include "classlib/CMap.h"
#include "classlib/CString.h"

// Keys compare case-sensitively.
class CMapStringToString : public CMap<CString, LPCWSTR, CString, LPCWSTR> {
};
