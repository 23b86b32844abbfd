#pragma once
#include "classlib/CArray.h"

class CByteArray : public CArray<BYTE, BYTE> {
};
