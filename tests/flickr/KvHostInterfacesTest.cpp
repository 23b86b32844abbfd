#include <gtest/gtest.h>

#include "flickr/KvHostInterfaces.h"

#include <string>

namespace {

std::wstring Text(REFIID iid)
{
    wchar_t text[40] = L"";
    ::StringFromGUID2(iid, text, 40);
    return text;
}

struct IdCase {
    IID declared;   // __uuidof, what smart pointers and QueryInterface callers use
    IID constant;
    const wchar_t* text;
};

TEST(KvHostInterfaces, IdsAreTheHostsIds)
{
    const IdCase cases[] = {
        {__uuidof(IKvHostEnvironment), IID_IKvHostEnvironment, L"{FAE6D0B3-3D03-446F-9881-591A96B19C70}"},
        {__uuidof(IKvResourceFileName), IID_IKvResourceFileName, L"{613418B2-6CC0-408F-A30D-F51AC2C1264D}"},
        {__uuidof(IKvLogCallback), IID_IKvLogCallback, L"{BE4F0673-680C-4729-B527-D49752E78A23}"},
        {__uuidof(IKvHostProgress), IID_IKvHostProgress, L"{0E5A67F6-A6B1-47CC-82F9-549482675D90}"},
        {__uuidof(IKvUserDataCB), IID_IKvUserDataCB, L"{1BC4B43F-D272-48ED-A5EA-419A0DBB624F}"},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(Text(c.declared), c.text);
        EXPECT_EQ(Text(c.constant), c.text);
    }
}

} // namespace
