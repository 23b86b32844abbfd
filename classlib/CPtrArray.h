#pragma once
#include "classlib/CArray.h"

class CPtrArray : public CArray<void*, void*> {
};
