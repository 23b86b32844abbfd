#pragma once
// MD5 message digest (RFC 1321) for the request signatures of the photo service.
#include "classlib/classlib.h"

#include <cstddef>
#include <cstdint>

class CKvMD5
{
public:
    static constexpr size_t kDigestBytes = 16;

    CKvMD5();

    void Update(const void* data, size_t length);
    // Ends the message and writes the digest; the object then starts a new message.
    void Final(BYTE digest[kDigestBytes]);

    // The digest as 32 lower-case hexadecimal digits, bytes in order.
    static CString ToHex(const BYTE digest[kDigestBytes]);

private:
    void Reset();
    void Transform(const BYTE block[64]);

    uint32_t m_state[4];
    uint64_t m_nBits;       // message length so far
    BYTE m_buffer[64];      // the unfinished block
};

// MD5 of the bytes as lower-case hexadecimal digits.
CString MD5HexOfBytes(const void* data, size_t length);
// MD5 of the text's UTF-8 bytes (no terminator) as lower-case hexadecimal digits.
CString MD5Hex(LPCWSTR text);
