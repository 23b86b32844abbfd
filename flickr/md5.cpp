#include "flickr/md5.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-round shift amounts and the sine-derived constants of the four rounds.
constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

inline uint32_t RotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

CKvMD5::CKvMD5()
{
    Reset();
}

void CKvMD5::Reset()
{
    std::memcpy(m_state, kInit, sizeof(m_state));
    m_nBits = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

void CKvMD5::Transform(const BYTE block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0:  f = (b & c) | (~b & d); g = i;                break;
        case 1:  f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2:  f = b ^ c ^ d;          g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d);       g = (7 * i) % 16;     break;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CKvMD5::Update(const void* data, size_t length)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    size_t used = static_cast<size_t>((m_nBits / 8) % 64);
    m_nBits += static_cast<uint64_t>(length) * 8;
    if (used > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_buffer + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used < 64)
            return;
        Transform(m_buffer);
    }
    for (; length >= 64; bytes += 64, length -= 64)
        Transform(bytes);
    if (length > 0)
        std::memcpy(m_buffer, bytes, length);
}

void CKvMD5::Final(BYTE digest[kDigestBytes])
{
    const uint64_t bits = m_nBits;
    BYTE length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<BYTE>(bits >> (8 * i));
    // A one bit, zeros up to 56 bytes mod 64, then the length in bits, little-endian.
    static const BYTE padding[64] = {0x80};
    const size_t used = static_cast<size_t>((bits / 8) % 64);
    Update(padding, used < 56 ? 56 - used : 120 - used);
    Update(length, sizeof(length));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<BYTE>(m_state[i] >> (8 * j));
    }
    Reset();
}

CString CKvMD5::ToHex(const BYTE digest[kDigestBytes])
{
    static const wchar_t digits[] = L"0123456789abcdef";
    CString hex;
    LPWSTR out = hex.GetBufferSetLength(static_cast<int>(kDigestBytes * 2));
    for (size_t i = 0; i < kDigestBytes; ++i) {
        out[i * 2] = digits[digest[i] >> 4];
        out[i * 2 + 1] = digits[digest[i] & 0xF];
    }
    hex.ReleaseBuffer(static_cast<int>(kDigestBytes * 2));
    return hex;
}

CString MD5HexOfBytes(const void* data, size_t length)
{
    CKvMD5 md5;
    md5.Update(data, length);
    BYTE digest[CKvMD5::kDigestBytes];
    md5.Final(digest);
    return CKvMD5::ToHex(digest);
}

CString MD5Hex(LPCWSTR text)
{
    std::string utf8;
    const int length = text ? static_cast<int>(wcslen(text)) : 0;
    if (length > 0) {
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            utf8.resize(static_cast<size_t>(bytes));
            ::WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], bytes, nullptr, nullptr);
        }
    }
    return MD5HexOfBytes(utf8.data(), utf8.size());
}
