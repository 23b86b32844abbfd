#pragma once
// Lets GoogleTest show a CString's text in failure messages.
#include "classlib/classlib.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

inline void PrintTo(const CString& text, std::ostream* os)
{
    *os << testing::PrintToString(std::wstring(static_cast<LPCWSTR>(text), text.GetLength()));
}
