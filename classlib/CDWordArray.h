#pragma once
#include "classlib/CArray.h"

class CDWordArray : public CArray<DWORD, DWORD> {
};
