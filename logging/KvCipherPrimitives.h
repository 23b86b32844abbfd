#pragma once
// The primitives of the log file cipher: AES-256 in counter mode, HMAC-SHA1, PBKDF2-HMAC-SHA1
// and random bytes. HMAC, key derivation and random bytes come from the system (CNG); the
// block cipher uses the processor's AES instructions where it has them, because the system's
// ECB mode is slow under Wine, and the system's AES otherwise.
#include <windows.h>
#include <bcrypt.h>

#include <cstddef>

namespace KvCipher {

constexpr size_t kAesKeyBytes = 32;
constexpr size_t kBlockBytes = 16;
constexpr size_t kSha1Bytes = 20;

// A CNG algorithm or key handle, closed on destruction.
class CAlgorithm
{
public:
    CAlgorithm(LPCWSTR algorithm, ULONG flags);
    ~CAlgorithm();
    CAlgorithm(const CAlgorithm&) = delete;
    CAlgorithm& operator=(const CAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != nullptr; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

// AES-256 of single blocks (FIPS 197).
class CAes256
{
public:
    enum class Engine { Best, Processor, System };

    // Best: the processor's instructions when present, else the system's.
    explicit CAes256(const BYTE key[kAesKeyBytes], Engine engine = Engine::Best);
    ~CAes256();
    CAes256(const CAes256&) = delete;
    CAes256& operator=(const CAes256&) = delete;

    bool IsReady() const { return m_ready; }
    // Enciphers count blocks of 16 bytes, in place allowed.
    bool EncryptBlocks(const BYTE* in, BYTE* out, size_t count);
    // Combines the data by XOR with the cipher of the counter blocks counter + 1 to
    // counter + count (see CAesCtr), in place; false, with nothing done, without the
    // processor's instructions.
    bool XorCounterStream(ULONGLONG counter, BYTE* data, size_t count);
    static bool ProcessorHasAes();

private:
    bool m_ready = false;
    bool m_processor = false;
    alignas(16) BYTE m_schedule[15 * kBlockBytes];
    CAlgorithm m_system;
    BCRYPT_KEY_HANDLE m_key = nullptr;
};

// Counter mode with a little-endian 64-bit counter in the first 8 bytes of the block,
// starting at 1. The same call enciphers and deciphers; data may come in any piece sizes.
class CAesCtr
{
public:
    explicit CAesCtr(const BYTE key[kAesKeyBytes], CAes256::Engine engine = CAes256::Engine::Best);
    bool IsReady() const { return m_aes.IsReady(); }
    bool Apply(BYTE* data, size_t length);

private:
    static constexpr size_t kBatchBlocks = 64;
    bool Refill();

    CAes256 m_aes;
    ULONGLONG m_counter = 0;
    BYTE m_stream[kBatchBlocks * kBlockBytes];
    size_t m_used = sizeof(m_stream);
};

// HMAC-SHA1 over data added in pieces.
class CHmacSha1
{
public:
    CHmacSha1(const BYTE* key, size_t keyLength);
    ~CHmacSha1();
    CHmacSha1(const CHmacSha1&) = delete;
    CHmacSha1& operator=(const CHmacSha1&) = delete;

    bool IsReady() const { return m_hash != nullptr; }
    bool Add(const BYTE* data, size_t length);
    bool Finish(BYTE digest[kSha1Bytes]);

private:
    CAlgorithm m_algorithm;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

// PBKDF2 with HMAC-SHA1 (RFC 2898).
bool DerivePbkdf2Sha1(const BYTE* password, size_t passwordLength, const BYTE* salt,
                      size_t saltLength, ULONG iterations, BYTE* output, size_t outputLength);

// Unpredictable bytes from the system's generator.
bool RandomBytes(BYTE* output, size_t length);

// Compares without stopping at the first difference, so the time tells nothing.
bool EqualInConstantTime(const BYTE* a, const BYTE* b, size_t length);

} // namespace KvCipher
