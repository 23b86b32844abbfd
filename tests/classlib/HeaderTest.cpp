/*
 * Includes classlib.h ahead of every other header, so a missing dependency breaks the build; new
 * collections must be empty.
 */
#include "classlib/classlib.h"

#include <gtest/gtest.h>

TEST(ClassLibHeader, CompilesOnItsOwn)
{
    CStringArray a;
    CStringList l;
    CMapStringToString m;
    CMapStringToPtr p;
    CByteArray b;
    CDWordArray d;
    CPtrArray pa;
    CPtrList pl;
    EXPECT_EQ(0, a.GetSize() + l.GetCount() + m.GetCount() + p.GetCount() + b.GetSize() + d.GetSize() + pa.GetSize() + pl.GetCount());
}
