// MD5 against the test suite of RFC 1321, the block boundaries of its padding, and the UTF-8
// bytes of a text.
#include "flickr/md5.h"

#include "support/CStringPrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MD5, Rfc1321TestSuite)
{
    const std::pair<const char*, const wchar_t*> vectors[] = {
        {"", L"d41d8cd98f00b204e9800998ecf8427e"},
        {"a", L"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         L"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(MD5HexOfBytes(v.first, strlen(v.first)), CString(v.second)) << v.first;
        EXPECT_EQ(MD5Hex(CString(v.first)), CString(v.second)) << v.first;
    }
}

// Bytes (i * 7 + 3) mod 256, around the lengths where the padding needs one block or two.
std::vector<BYTE> Pattern(size_t length)
{
    std::vector<BYTE> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

TEST(MD5, PaddingAtBlockBoundariesAndInPieces)
{
    const std::pair<size_t, const wchar_t*> cases[] = {
        {55, L"52c0e574e1198de5fe3f8f11440dcb1b"},  {56, L"46c9907fc908ee68b1e7b8e71286a518"},
        {63, L"a62f6d59e837867693f042f5b8f5a236"},  {64, L"7160b8fb5e9e4023d549c3971fbaeead"},
        {65, L"70bd662e7aefbda85a0f7244167b7897"},  {119, L"e84905d4214f4d1ca56c2cdcc152b143"},
        {120, L"e3eb5a6c8669ea01a8c185b8abc8a5dc"}, {1000, L"10046f077f2082ac19676b8079f1cb1a"},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = Pattern(c.first);
        EXPECT_EQ(MD5HexOfBytes(bytes.data(), bytes.size()), CString(c.second)) << c.first;

        // Fed in uneven pieces, the same digest; and the object is ready for a new message.
        CKvMD5 md5;
        for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 67 + 1)
            md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
        BYTE digest[CKvMD5::kDigestBytes];
        md5.Final(digest);
        EXPECT_EQ(CKvMD5::ToHex(digest), CString(c.second)) << c.first;
        md5.Final(digest);
        EXPECT_EQ(CKvMD5::ToHex(digest), CString(L"d41d8cd98f00b204e9800998ecf8427e"));
    }
}

TEST(MD5, TextsAreHashedAsUtf8)
{
    EXPECT_EQ(MD5Hex(L"\u00e9"), CString(L"66ddcd97cfdeabb2f6fb8a999b4bc76f"));               // C3 A9
    EXPECT_EQ(MD5Hex(L"\u20ac\U0001F600"), CString(L"cc6b766e099becf050038ac010aa34cb"));    // 3 + 4 bytes
    EXPECT_EQ(MD5Hex(nullptr), CString(L"d41d8cd98f00b204e9800998ecf8427e"));
}

} // namespace
