#pragma once
// A string array that sorts its entries by ordinal comparison of their UTF-16 code units.
#include "classlib/classlib.h"

class CSortableStringArray : public CStringArray
{
public:
    // Ascending; a prefix sorts before the longer string. Not stable.
    void Sort();
};
