#pragma once
#include "classlib/CList.h"
#include "classlib/CString.h"

class CStringList : public CList<CString, const CString&> {
};
