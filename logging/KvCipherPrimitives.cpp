/*
 * Provides AES-256 block encryption, a counter-mode stream over it, HMAC-SHA1, PBKDF2 key
 * derivation, random bytes and a constant-time comparison. AES runs on the processor's own
 * instructions when the chosen engine and the CPU allow it, otherwise through Windows CNG; the
 * rest relies on CNG, apart from the comparison. CAesCtr draws its key stream from CAes256 and
 * carries unused stream bytes over from one Apply to the next. Constructors do not report failure:
 * the object stays unready and its methods return false.
 */
#include "logging/KvCipherPrimitives.h"

#include <cpuid.h>
#include <cstring>
#include <wmmintrin.h>

namespace KvCipher {

namespace {

// NTSTATUS warnings and errors have the top bit set and are therefore negative.
bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// The processor's AES instructions, used only after ProcessorHasAes said yes.
#pragma GCC push_options
#pragma GCC target("aes,sse2")

__m128i ShiftXor(__m128i value)
{
    // Three rounds of shift and XOR turn the words a, b, c, d into a, a^b, a^b^c, a^b^c^d, the
    // running XOR that the AES key schedule needs.
    value = _mm_xor_si128(value, _mm_slli_si128(value, 4));
    value = _mm_xor_si128(value, _mm_slli_si128(value, 4));
    return _mm_xor_si128(value, _mm_slli_si128(value, 4));
}

__m128i NextEvenKey(__m128i even, __m128i assist)
{
    // 0xff repeats the top word of the assist value: the last key word substituted, rotated and
    // combined with the round constant.
    return _mm_xor_si128(ShiftXor(even), _mm_shuffle_epi32(assist, 0xff));
}

__m128i NextOddKey(__m128i even, __m128i odd)
{
    const __m128i assist = _mm_aeskeygenassist_si128(even, 0);
    // 0xaa picks the word that is substituted but neither rotated nor combined with a constant, as
    // AES-256 requires for every second round key.
    return _mm_xor_si128(ShiftXor(odd), _mm_shuffle_epi32(assist, 0xaa));
}

// The round constant is a template parameter because the instruction takes it only as a
// compile-time constant.
template <int Rcon>
void ExpandPair(__m128i* keys, int at)
{
    keys[at] = NextEvenKey(keys[at - 2], _mm_aeskeygenassist_si128(keys[at - 1], Rcon));
    // AES-256 uses 15 round keys, 0 to 14, so the last pair, at 14, has no second half.
    if (at + 1 < 15)
        keys[at + 1] = NextOddKey(keys[at], keys[at - 1]);
}

void ExpandKey(const BYTE key[kAesKeyBytes], BYTE* schedule)
{
    __m128i keys[15];
    keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    keys[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    ExpandPair<0x01>(keys, 2);
    ExpandPair<0x02>(keys, 4);
    ExpandPair<0x04>(keys, 6);
    ExpandPair<0x08>(keys, 8);
    ExpandPair<0x10>(keys, 10);
    ExpandPair<0x20>(keys, 12);
    ExpandPair<0x40>(keys, 14);
    // These are aligned stores, so the schedule must start on a 16-byte boundary and have room for
    // 240 bytes.
    for (int i = 0; i < 15; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(schedule) + i, keys[i]);
}

// Four blocks at a time keep the pipeline of the AES unit full.
void EncryptWithProcessor(const BYTE* schedule, const BYTE* in, BYTE* out, size_t count)
{
    const __m128i* keys = reinterpret_cast<const __m128i*>(schedule);
    size_t i = 0;
    // Ten blocks run as two groups of four, and the loop below does the last two singly. Each
    // group is loaded in full before it is stored, so in and out may be the same buffer.
    for (; i + 4 <= count; i += 4) {
        __m128i b[4];
        for (int j = 0; j < 4; ++j)
            b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i + j), keys[0]);
        for (int r = 1; r < 14; ++r)
            for (int j = 0; j < 4; ++j)
                b[j] = _mm_aesenc_si128(b[j], keys[r]);
        for (int j = 0; j < 4; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i + j, _mm_aesenclast_si128(b[j], keys[14]));
    }
    for (; i < count; ++i) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), keys[0]);
        for (int r = 1; r < 14; ++r)
            b = _mm_aesenc_si128(b, keys[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesenclast_si128(b, keys[14]));
    }
}

// The counter-mode key stream for blocks counter + 1 on, combined with the data as it is
// made: eight blocks at a time, and no pass over a stream buffer.
void XorCounterStreamWithProcessor(const BYTE* schedule, ULONGLONG counter, BYTE* data, size_t count)
{
    const __m128i* keys = reinterpret_cast<const __m128i*>(schedule);
    __m128i* blocks = reinterpret_cast<__m128i*>(data);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i b[8];
        // The number goes into the low 8 bytes, lowest byte first, with zeros above, the same
        // block layout that Refill builds. The two must agree, because Apply switches between them
        // within one stream.
        for (int j = 0; j < 8; ++j)
            b[j] = _mm_xor_si128(_mm_set_epi64x(0, static_cast<long long>(counter + i + j + 1)), keys[0]);
        for (int r = 1; r < 14; ++r)
            for (int j = 0; j < 8; ++j)
                b[j] = _mm_aesenc_si128(b[j], keys[r]);
        for (int j = 0; j < 8; ++j)
            _mm_storeu_si128(blocks + i + j, _mm_xor_si128(_mm_loadu_si128(blocks + i + j),
                                                            _mm_aesenclast_si128(b[j], keys[14])));
    }
    for (; i < count; ++i) {
        __m128i b = _mm_xor_si128(_mm_set_epi64x(0, static_cast<long long>(counter + i + 1)), keys[0]);
        for (int r = 1; r < 14; ++r)
            b = _mm_aesenc_si128(b, keys[r]);
        _mm_storeu_si128(blocks + i, _mm_xor_si128(_mm_loadu_si128(blocks + i), _mm_aesenclast_si128(b, keys[14])));
    }
}

#pragma GCC pop_options

} // namespace

CAlgorithm::CAlgorithm(LPCWSTR algorithm, ULONG flags)
{
    // A null name is allowed and leaves the provider closed; CAes256 passes one when only the
    // processor may be used.
    if (!algorithm || !Succeeded(::BCryptOpenAlgorithmProvider(&m_handle, algorithm, nullptr, flags)))
        m_handle = nullptr;
}

CAlgorithm::~CAlgorithm()
{
    if (m_handle)
        ::BCryptCloseAlgorithmProvider(m_handle, 0);
}

bool CAes256::ProcessorHasAes()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_AES) && (edx & bit_SSE2);
}

CAes256::CAes256(const BYTE key[kAesKeyBytes], Engine engine)
    : m_system(engine == Engine::Processor ? nullptr : BCRYPT_AES_ALGORITHM, 0)
{
    // Engine::Processor has no fallback: without AES instructions its provider is closed, and the
    // object stays unready. Engine::System skips this branch even on a capable processor.
    if (engine != Engine::System && ProcessorHasAes()) {
        ExpandKey(key, m_schedule);
        m_processor = m_ready = true;
        return;
    }
    if (!m_system.IsOpen())
        return;
    // Blocks are encrypted independently here, since the counter mode is built on top by CAesCtr.
    // The property's size is in bytes and includes the terminator.
    static const wchar_t kEcb[] = BCRYPT_CHAIN_MODE_ECB;
    if (!Succeeded(::BCryptSetProperty(m_system.Get(), BCRYPT_CHAINING_MODE,
                                       reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(kEcb)),
                                       sizeof(kEcb), 0)))
        return;
    m_ready = Succeeded(::BCryptGenerateSymmetricKey(m_system.Get(), &m_key, nullptr, 0,
                                                     const_cast<PUCHAR>(key), kAesKeyBytes, 0));
}

CAes256::~CAes256()
{
    // The key goes before its provider, which the m_system member closes after this body.
    if (m_key)
        ::BCryptDestroyKey(m_key);
    ::SecureZeroMemory(m_schedule, sizeof(m_schedule));
}

bool CAes256::EncryptBlocks(const BYTE* in, BYTE* out, size_t count)
{
    if (!m_ready)
        return false;
    if (m_processor) {
        EncryptWithProcessor(m_schedule, in, out, count);
        return true;
    }
    ULONG done = 0;
    // The byte count must fit in 32 bits. No padding is requested, so the output is exactly as
    // long as the input, which the check of done confirms.
    const ULONG bytes = static_cast<ULONG>(count * kBlockBytes);
    return Succeeded(::BCryptEncrypt(m_key, const_cast<PUCHAR>(in), bytes, nullptr, nullptr, 0,
                                     out, bytes, &done, 0)) && done == bytes;
}

bool CAes256::XorCounterStream(ULONGLONG counter, BYTE* data, size_t count)
{
    // On false the data is untouched, so Apply can carry on with its buffered stream.
    if (!m_ready || !m_processor)
        return false;
    XorCounterStreamWithProcessor(m_schedule, counter, data, count);
    return true;
}

CAesCtr::CAesCtr(const BYTE key[kAesKeyBytes], CAes256::Engine engine)
    : m_aes(key, engine)
{
}

bool CAesCtr::Refill()
{
    BYTE counters[sizeof(m_stream)] = {};
    for (size_t i = 0; i < kBatchBlocks; ++i) {
        // The counter is raised before use, so m_counter is the number of the last block
        // generated. Block 1 starts with the bytes 01 00 and block 256 with 00 01; the upper 8
        // bytes stay zero.
        ++m_counter;
        for (int b = 0; b < 8; ++b)
            counters[i * kBlockBytes + b] = static_cast<BYTE>(m_counter >> (8 * b));
    }
    m_used = 0;
    return m_aes.EncryptBlocks(counters, m_stream, kBatchBlocks);
}

bool CAesCtr::Apply(BYTE* data, size_t length)
{
    // At a block boundary the whole blocks go straight through the processor's AES.
    const size_t blocks = length / kBlockBytes;
    // This is allowed only when the buffered stream is used up, or its remaining bytes would be
    // skipped. For 100 bytes, 6 blocks (96 bytes) go this way and m_counter rises by 6; the last 4
    // bytes come from a Refill that begins with the next block.
    if (m_used == sizeof(m_stream) && blocks > 0 && m_aes.XorCounterStream(m_counter, data, blocks)) {
        m_counter += blocks;
        data += blocks * kBlockBytes;
        length -= blocks * kBlockBytes;
    }
    while (length > 0) {
        // A false result can come after earlier bytes have already been changed.
        if (m_used == sizeof(m_stream) && !Refill())
            return false;
        const size_t take = length < sizeof(m_stream) - m_used ? length : sizeof(m_stream) - m_used;
        size_t i = 0;
        // Eight bytes at a time, copied with memcpy because neither position need be aligned. A
        // take of 20 makes two words and four single bytes.
        for (; i + 8 <= take; i += 8) {
            ULONGLONG word, stream;
            memcpy(&word, data + i, 8);
            memcpy(&stream, m_stream + m_used + i, 8);
            word ^= stream;
            memcpy(data + i, &word, 8);
        }
        for (; i < take; ++i)
            data[i] ^= m_stream[m_used + i];
        m_used += take;
        data += take;
        length -= take;
    }
    return true;
}

CHmacSha1::CHmacSha1(const BYTE* key, size_t keyLength)
    : m_algorithm(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG)
{
    // The HMAC flag on the provider is what lets the hash object accept a key. If creation fails,
    // m_hash stays null, and Add and Finish return false.
    if (m_algorithm.IsOpen() &&
        !Succeeded(::BCryptCreateHash(m_algorithm.Get(), &m_hash, nullptr, 0, const_cast<PUCHAR>(key),
                                      static_cast<ULONG>(keyLength), 0)))
        m_hash = nullptr;
}

CHmacSha1::~CHmacSha1()
{
    if (m_hash)
        ::BCryptDestroyHash(m_hash);
}

bool CHmacSha1::Add(const BYTE* data, size_t length)
{
    return m_hash && Succeeded(::BCryptHashData(m_hash, const_cast<PUCHAR>(data),
                                                static_cast<ULONG>(length), 0));
}

bool CHmacSha1::Finish(BYTE digest[kSha1Bytes])
{
    // Finishing ends the CNG hash object, so each message needs a new CHmacSha1.
    return m_hash && Succeeded(::BCryptFinishHash(m_hash, digest, kSha1Bytes, 0));
}

bool DerivePbkdf2Sha1(const BYTE* password, size_t passwordLength, const BYTE* salt,
                      size_t saltLength, ULONG iterations, BYTE* output, size_t outputLength)
{
    CAlgorithm hmac(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return hmac.IsOpen() &&
           Succeeded(::BCryptDeriveKeyPBKDF2(hmac.Get(), const_cast<PUCHAR>(password),
                                             static_cast<ULONG>(passwordLength), const_cast<PUCHAR>(salt),
                                             static_cast<ULONG>(saltLength), iterations, output,
                                             static_cast<ULONG>(outputLength), 0));
}

bool RandomBytes(BYTE* output, size_t length)
{
    // The null provider handle is valid only together with this flag.
    return Succeeded(::BCryptGenRandom(nullptr, output, static_cast<ULONG>(length),
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool EqualInConstantTime(const BYTE* a, const BYTE* b, size_t length)
{
    BYTE difference = 0;
    // The loop has no early exit, so its duration does not show where the first difference lies. A
    // length of zero counts as equal.
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<BYTE>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace KvCipher
