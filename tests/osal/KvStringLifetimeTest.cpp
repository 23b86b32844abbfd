// Globals that hold pooled strings: built while the runtime builds globals, and released while
// it destroys them. Either end would crash if the pools were built later or destroyed earlier.
#include <gtest/gtest.h>

#include "osal/KvString.h"

#include <string>

using KvOSAL::KvString;
using KvOSAL::KvStringData;

namespace {

const KvStringData* Header(const KvString& s)
{
    return reinterpret_cast<const KvStringData*>(static_cast<const wchar_t*>(s)) - 1;
}

const std::wstring kLoadText(100, L'g');

// Empty at load; it gets a pool block during the test and gives it back only at exit.
KvString g_filledLater;
KvString g_builtAtLoad(kLoadText.c_str());

struct WorksAtExit
{
    ~WorksAtExit()
    {
        KvString copy(g_builtAtLoad);
        copy += g_filledLater;          // a new pool block while the runtime tears down
        g_filledLater = copy;
    }
} g_worksAtExit;

TEST(KvStringLifetime, GlobalStringBuiltAtLoadHoldsAPoolBlock)
{
    EXPECT_EQ(std::wstring(g_builtAtLoad), kLoadText);
    EXPECT_EQ(128, Header(g_builtAtLoad)->nAllocLength);
    EXPECT_EQ(1, Header(g_builtAtLoad)->nRefs);
}

TEST(KvStringLifetime, GlobalStringFilledLaterKeepsItsBlockUntilExit)
{
    g_filledLater = KvString(std::wstring(200, L'f').c_str());
    EXPECT_EQ(256, Header(g_filledLater)->nAllocLength);
}

} // namespace
