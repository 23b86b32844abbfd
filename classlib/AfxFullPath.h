#pragma once
// The full path of a file name, a relative one taken from the current directory; the name as
// it is when the system cannot make it full, empty for an empty name.
#include "classlib/CString.h"

CString AfxFullPath(LPCWSTR fileName);
