#pragma once
#include "classlib/CList.h"

class CPtrList : public CList<void*, void*> {
};
