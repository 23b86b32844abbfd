#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"

class CStringArray : public CArray<CString, const CString&> {
};
