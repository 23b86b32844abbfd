/*
 * Checks the cipher primitives against published vectors, then the password-enciphered file built
 * from them. A finished file is 16 bytes of salt, 2 of password verifier, the ciphertext at the
 * plain text's own length, and a 10-byte code, so it is 28 bytes longer than its source. The
 * primitive tests work in memory. The file tests go through a fixture that writes the source into
 * a temporary folder, runs one file call and reads the result back, and refused calls are also
 * checked for the destination they must not leave.
 */
#include "logging/KvCipherPrimitives.h"
#include "logging/PasswordFileCipher.h"
#include "logging/LogFileTestSupport.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <process.h>
#include <string>
#include <vector>

using namespace KvCipher;
using kvtest::FileExists;
using kvtest::LogTempFolder;
using kvtest::ReadBytes;
using kvtest::WriteBytes;

namespace {

// Takes two digits per byte, so "0b10" gives 11 and 16. An odd last digit is dropped without
// notice, and stoi throws on a pair that starts with no hex digit.
std::vector<BYTE> Hex(const char* text)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return bytes;
}

std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. The full 20-byte digest comes back; callers that need less cut it
// themselves.
std::vector<BYTE> HmacOf(const std::vector<BYTE>& key, const std::vector<BYTE>& data)
{
    CHmacSha1 mac(key.data(), key.size());
    std::vector<BYTE> digest(kSha1Bytes);
    EXPECT_TRUE(mac.Add(data.data(), data.size()));
    EXPECT_TRUE(mac.Finish(digest.data()));
    return digest;
}

// The bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, all 256 values occur before the
// sequence repeats, including zero at index 219, so binary content is covered and a shifted byte
// shows up.
std::string Pattern(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return text;
}

} // namespace

// FIPS-197 appendix C.3.
TEST(CipherPrimitivesTest, Aes256MatchesTheStandardOnEveryEngine)
{
    const std::vector<BYTE> key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::vector<BYTE> plain = Hex("00112233445566778899aabbccddeeff");
    const std::vector<BYTE> expected = Hex("8ea2b7ca516745bfeafc49904b496089");
    // The system engine is tested on every machine, the processor's only where the instructions
    // exist; otherwise the test passes on one engine.
    std::vector<CAes256::Engine> engines = {CAes256::Engine::System};
    if (CAes256::ProcessorHasAes())
        engines.push_back(CAes256::Engine::Processor);
    for (const CAes256::Engine engine : engines) {
        CAes256 aes(key.data(), engine);
        ASSERT_TRUE(aes.IsReady());
        // Seven blocks: one group of four and three single ones.
        std::vector<BYTE> blocks, out(7 * kBlockBytes);
        for (int i = 0; i < 7; ++i)
            blocks.insert(blocks.end(), plain.begin(), plain.end());
        ASSERT_TRUE(aes.EncryptBlocks(blocks.data(), out.data(), 7));
        // All seven inputs are the same block, so all seven outputs must equal the one standard
        // ciphertext, whichever group size handled them.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(expected, std::vector<BYTE>(out.begin() + i * 16, out.begin() + i * 16 + 16))
                << "engine " << static_cast<int>(engine) << " block " << i;
    }
}

// RFC 2202, test cases 1, 2 and 6.
TEST(CipherPrimitivesTest, HmacSha1MatchesTheRfc)
{
    EXPECT_EQ(Hex("b617318655057264e28bc0b6fb378c8ef146be00"),
              HmacOf(std::vector<BYTE>(20, 0x0b), Bytes("Hi There")));
    EXPECT_EQ(Hex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"),
              HmacOf(Bytes("Jefe"), Bytes("what do ya want for nothing?")));
    // The 80-byte key exceeds SHA-1's 64-byte block, which makes HMAC hash the key first. The two
    // cases above have keys shorter than a block and do not reach that path.
    EXPECT_EQ(Hex("aa4ae5e15272d00e95705637ce8a3b55ed402112"),
              HmacOf(std::vector<BYTE>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First")));
}

// RFC 6070.
TEST(CipherPrimitivesTest, Pbkdf2Sha1MatchesTheRfc)
{
    struct Case { const char* password; const char* salt; ULONG iterations; const char* expected; };
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> expected = Hex(c.expected);
        // The expected text sets the requested length: 20 bytes in the first three cases, 25 in
        // the last. Twenty-five needs a second 20-byte HMAC block of which only 5 bytes are used,
        // so block numbering and truncation are tested too.
        std::vector<BYTE> derived(expected.size());
        ASSERT_TRUE(DerivePbkdf2Sha1(reinterpret_cast<const BYTE*>(c.password), strlen(c.password),
                                     reinterpret_cast<const BYTE*>(c.salt), strlen(c.salt), c.iterations,
                                     derived.data(), derived.size()));
        EXPECT_EQ(expected, derived) << c.password << " " << c.iterations;
    }
}

// The key stream is AES of the counter blocks 1, 2, 3... (little-endian in the first 8 bytes),
// whatever the piece sizes.
TEST(CipherPrimitivesTest, CounterModeStartsAtOneLittleEndianInAnyPieces)
{
    const std::vector<BYTE> key(32, 0x42);
    CAes256 aes(key.data());
    std::vector<BYTE> counters(70 * 16, 0);
    for (int i = 0; i < 70; ++i) {
        // Block i holds the number i + 1, so the first counter is 1 and not 0. With 70 blocks the
        // second byte stays 0; it matters only if the count is raised past 255.
        counters[i * 16] = static_cast<BYTE>((i + 1) & 0xFF);
        counters[i * 16 + 1] = static_cast<BYTE>((i + 1) >> 8);
    }
    std::vector<BYTE> expected(counters.size());
    ASSERT_TRUE(aes.EncryptBlocks(counters.data(), expected.data(), 70));

    // Sizes 1 and 5 stop inside a block, so unused key stream must carry over to the next call.
    // Size 1000 ends 8 bytes into block 63 and leaves a last piece of 120 bytes.
    for (const size_t piece : {size_t(1), size_t(5), size_t(16), size_t(1000), counters.size()}) {
        CAesCtr ctr(key.data());
        // Applying the stream to zeros leaves the key stream itself, which can be compared
        // directly with the enciphered counters.
        std::vector<BYTE> stream(counters.size(), 0);
        for (size_t at = 0; at < stream.size(); at += piece)
            ASSERT_TRUE(ctr.Apply(stream.data() + at, std::min(piece, stream.size() - at)));
        EXPECT_EQ(expected, stream) << "pieces of " << piece;
    }
}

TEST(CipherPrimitivesTest, RandomBytesDiffer)
{
    // Both buffers start as zeros, so a generator that reported success without writing would
    // leave them equal and fail the comparison.
    BYTE a[16] = {}, b[16] = {};
    ASSERT_TRUE(RandomBytes(a, sizeof(a)));
    ASSERT_TRUE(RandomBytes(b, sizeof(b)));
    EXPECT_NE(0, memcmp(a, b, sizeof(a)));
}

TEST(CipherPrimitivesTest, ConstantTimeCompare)
{
    const BYTE a[] = {1, 2, 3, 4};
    const BYTE b[] = {1, 2, 3, 5};
    EXPECT_TRUE(EqualInConstantTime(a, a, 4));
    EXPECT_FALSE(EqualInConstantTime(a, b, 4));
    // The arrays differ only at index 3, so a length of 3 must ignore that byte.
    EXPECT_TRUE(EqualInConstantTime(a, b, 3));
}

// Encrypt and Decrypt reuse fixed names in the test's folder, so a second call overwrites the
// files of the first. Tests that need two results keep the returned strings.
class CrpFileTest : public ::testing::Test
{
protected:
    std::string Encrypt(const std::string& plain, const char* password = "SECRET")
    {
        WriteBytes(m_dir.Path(L"plain.log"), plain);
        EXPECT_EQ(KvCrp::kOk, EncryptFileWithPassword(password, m_dir.Path(L"plain.log").c_str(),
                                                      m_dir.Path(L"log.crp").c_str()));
        return ReadBytes(m_dir.Path(L"log.crp"));
    }
    // Returns the result code and leaves the plain text in out.log, where the caller reads it. The
    // bytes come in as a string so that a test can damage or shorten them first.
    int Decrypt(const std::string& crp, const char* password = "SECRET")
    {
        WriteBytes(m_dir.Path(L"in.crp"), crp);
        return DecryptFileWithPassword(password, m_dir.Path(L"in.crp").c_str(),
                                       m_dir.Path(L"out.log").c_str());
    }
    bool OutputExists() const { return FileExists(m_dir.Path(L"out.log")); }

    LogTempFolder m_dir;
};

TEST_F(CrpFileTest, EmptyFileGivesTwentyEightBytesAndBack)
{
    // With no ciphertext the size is 16 + 2 + 0 + 10 = 28.
    const std::string crp = Encrypt("");
    EXPECT_EQ(28u, crp.size());
    EXPECT_EQ(KvCrp::kOk, Decrypt(crp));
    EXPECT_TRUE(OutputExists());
    EXPECT_EQ("", ReadBytes(m_dir.Path(L"out.log")));
}

// Each field checked from its definition: verifier from the key material, the second block on
// counter 2 with one byte of its stream, the code over the enciphered bytes.
TEST_F(CrpFileTest, SeventeenBytesGiveTheLayoutFieldByField)
{
    // Seventeen is one full block and one byte, the shortest text that needs counter 2.
    const std::string plain = Pattern(17);
    const std::string crp = Encrypt(plain, "pass word");
    ASSERT_EQ(45u, crp.size());
    const BYTE* const bytes = reinterpret_cast<const BYTE*>(crp.data());

    // The derived bytes are split in order: 0 to 31 are the AES key, 32 to 63 the HMAC key, 64 and
    // 65 the verifier stored after the salt.
    BYTE material[66];
    // The salt is read from the file's first 16 bytes, and 9 is the length of the password without
    // its terminator. The 1000 iterations are part of the format: another count gives other keys.
    ASSERT_TRUE(DerivePbkdf2Sha1(reinterpret_cast<const BYTE*>("pass word"), 9, bytes, 16, 1000, material, 66));
    EXPECT_EQ(material[64], bytes[16]);
    EXPECT_EQ(material[65], bytes[17]);

    CAes256 aes(material);
    // The unnamed bytes are zero-filled, so these are the little-endian counter blocks 1 and 2.
    BYTE counter[2][16] = {{1}, {2}};
    BYTE stream[2][16];
    ASSERT_TRUE(aes.EncryptBlocks(&counter[0][0], &stream[0][0], 2));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<BYTE>(plain[i] ^ stream[0][i]), bytes[18 + i]) << i;
    EXPECT_EQ(static_cast<BYTE>(plain[16] ^ stream[1][0]), bytes[34]);

    // The code covers bytes 18 to 34, the 17 ciphertext bytes, and leaves out salt and verifier.
    // Only the first 10 of the digest's 20 bytes are stored.
    const std::vector<BYTE> code = HmacOf(std::vector<BYTE>(material + 32, material + 64),
                                          std::vector<BYTE>(bytes + 18, bytes + 35));
    EXPECT_EQ(std::vector<BYTE>(code.begin(), code.begin() + 10), std::vector<BYTE>(bytes + 35, bytes + 45));

    EXPECT_EQ(KvCrp::kOk, Decrypt(crp, "pass word"));
    EXPECT_EQ(plain, ReadBytes(m_dir.Path(L"out.log")));
}

TEST_F(CrpFileTest, LongFileRoundTripsAcrossPieces)
{
    // 3172 bytes are 198 whole blocks and 4 more bytes, so the text ends inside a block.
    const std::string plain = Pattern(3 * 1024 + 100);
    EXPECT_EQ(KvCrp::kOk, Decrypt(Encrypt(plain)));
    EXPECT_EQ(plain, ReadBytes(m_dir.Path(L"out.log")));
}

TEST_F(CrpFileTest, WrongPasswordIsRefusedAndLeavesNoFile)
{
    const std::string crp = Encrypt(Pattern(100));
    const int result = Decrypt(crp, "WRONG");
    // The verifier has only 16 bits, so about one wrong password in 65536 matches it and is caught
    // later by the code. The salt is random, so either result can occur and both are accepted.
    EXPECT_TRUE(result == KvCrp::kWrongPassword || result == KvCrp::kDamaged) << result;
    EXPECT_FALSE(OutputExists());
}

TEST_F(CrpFileTest, AnyChangedByteGivesDamagedAndNoFile)
{
    const std::string crp = Encrypt(Pattern(2000));
    // For 2000 bytes the file has 2028. The positions are the first two ciphertext bytes, one 1024
    // bytes into the ciphertext, the last one at 2017, then the first and last byte of the code.
    // Salt and verifier are left out because changing them normally gives the wrong-password
    // result.
    for (const size_t at : {size_t(18), size_t(19), size_t(1042), crp.size() - 11, crp.size() - 10, crp.size() - 1}) {
        std::string changed = crp;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_EQ(KvCrp::kDamaged, Decrypt(changed)) << "byte " << at;
        EXPECT_FALSE(OutputExists()) << "byte " << at;
    }
}

TEST_F(CrpFileTest, SourceShorterThanTwentyEightBytesNeverDeciphers)
{
    const std::string crp = Encrypt("");
    // The cuts fall before the salt, inside it, right after the verifier, and one byte short of a
    // complete code.
    for (const size_t length : {size_t(0), size_t(10), size_t(18), size_t(27)}) {
        const int result = Decrypt(crp.substr(0, length));
        EXPECT_TRUE(result == KvCrp::kWrongPassword || result == KvCrp::kDamaged) << length << ": " << result;
        EXPECT_FALSE(OutputExists()) << length;
    }
}

TEST_F(CrpFileTest, TwoEncipheringsDifferAndBothDecipher)
{
    const std::string plain = Pattern(64);
    const std::string first = Encrypt(plain);
    const std::string second = Encrypt(plain);
    // The first 16 bytes are the salt. A fresh one for each call gives other keys, so equal texts
    // under one password do not share a key stream.
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
    EXPECT_NE(first, second);
    for (const std::string& crp : {first, second}) {
        EXPECT_EQ(KvCrp::kOk, Decrypt(crp));
        EXPECT_EQ(plain, ReadBytes(m_dir.Path(L"out.log")));
    }
}

// Source, destination and the removal of a refused result work on paths that the ANSI code
// page cannot spell.
TEST_F(CrpFileTest, PathsOutsideTheAnsiCodePage)
{
    const std::string plain = Pattern(3 * 1024 * 1024 + 5);   // more than one piece
    for (const kvtest::ScriptNames& names : kvtest::kNamesOutsideAnsi) {
        SCOPED_TRACE(names.script);
        const std::wstring stem = m_dir.Path(names.folder) + L"\\" + names.title;
        WriteBytes(stem + L".log", plain);
        ASSERT_EQ(KvCrp::kOk, EncryptFileWithPassword("SECRET", (stem + L".log").c_str(), (stem + L".CRP").c_str()));
        EXPECT_EQ(plain.size() + 28, ReadBytes(stem + L".CRP").size());
        ASSERT_EQ(KvCrp::kOk, DecryptFileWithPassword("SECRET", (stem + L".CRP").c_str(), (stem + L".back").c_str()));
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of three
        // megabytes.
        EXPECT_TRUE(plain == ReadBytes(stem + L".back"));
        const int wrong = DecryptFileWithPassword("WRONG", (stem + L".CRP").c_str(), (stem + L".wrong").c_str());
        EXPECT_TRUE(wrong == KvCrp::kWrongPassword || wrong == KvCrp::kDamaged) << wrong;
        EXPECT_FALSE(FileExists(stem + L".wrong"));
    }
}

TEST_F(CrpFileTest, PasswordOfMoreThan128BytesIsRefused)
{
    WriteBytes(m_dir.Path(L"plain.log"), "text");
    // 128 bytes is the longest password accepted and 129 the first refused, so the pair pins the
    // limit from both sides.
    const std::string longest(128, 'A');
    const std::string tooLong(129, 'A');
    const std::wstring source = m_dir.Path(L"plain.log");
    const std::wstring target = m_dir.Path(L"long.crp");
    EXPECT_EQ(KvCrp::kPasswordTooLong, EncryptFileWithPassword(tooLong.c_str(), source.c_str(), target.c_str()));
    EXPECT_FALSE(FileExists(m_dir.Path(L"long.crp")));
    ASSERT_EQ(KvCrp::kOk, EncryptFileWithPassword(longest.c_str(), source.c_str(), target.c_str()));
    // The target is a valid file made with the 128-byte password, so the length result shows that
    // deciphering applies the limit as well, instead of reporting a wrong password.
    EXPECT_EQ(KvCrp::kPasswordTooLong, DecryptFileWithPassword(tooLong.c_str(), target.c_str(),
                                                              m_dir.Path(L"out.log").c_str()));
    EXPECT_EQ(KvCrp::kOk, DecryptFileWithPassword(longest.c_str(), target.c_str(), m_dir.Path(L"out.log").c_str()));
}

TEST_F(CrpFileTest, FilesThatCannotBeOpenedGiveTheOpenResults)
{
    const std::wstring missing = m_dir.Path(L"missing.log");
    const std::wstring folderAsFile = m_dir.Path(L"");
    WriteBytes(m_dir.Path(L"plain.log"), "text");
    // A source that cannot be opened and a destination that cannot be created give the same result
    // when enciphering. The last check of the test shows that a missing source leaves no
    // destination behind.
    EXPECT_EQ(KvCrp::kEncryptFailed, EncryptFileWithPassword("pw", missing.c_str(), m_dir.Path(L"a.crp").c_str()));
    EXPECT_EQ(KvCrp::kEncryptFailed, EncryptFileWithPassword("pw", m_dir.Path(L"plain.log").c_str(), folderAsFile.c_str()));
    EXPECT_EQ(KvCrp::kDecryptFailed, DecryptFileWithPassword("pw", missing.c_str(), m_dir.Path(L"b.log").c_str()));
    EXPECT_FALSE(FileExists(m_dir.Path(L"a.crp")));
}

namespace {

// A pipe whose reading end goes away as soon as a writer connects: every later write fails,
// as on a full disk.
struct BrokenPipe
{
    std::wstring name = L"\\\\.\\pipe\\" + kvtest::UniqueName(L"kvcrp");
    // Members are initialised in the order they are declared, before the constructor's body starts
    // the thread. Drop uses this handle at once, so name and server must stay ahead of it.
    HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                       512, 512, 0, nullptr);
    HANDLE thread = nullptr;
    volatile bool connected = false;

    static unsigned __stdcall Drop(void* self)
    {
        BrokenPipe* pipe = static_cast<BrokenPipe*>(self);
        // A client may connect between the pipe's creation and this call. ConnectNamedPipe then
        // returns zero with ERROR_PIPE_CONNECTED, which counts as connected too.
        pipe->connected = ::ConnectNamedPipe(pipe->server, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
        ::DisconnectNamedPipe(pipe->server);
        return 0;
    }
    BrokenPipe() { thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Drop, this, 0, nullptr)); }
    // Waits for Drop before closing the handles, because the thread works on this object and its
    // server handle.
    ~BrokenPipe()
    {
        ::WaitForSingleObject(thread, 5000);
        ::CloseHandle(thread);
        ::CloseHandle(server);
    }
};

} // namespace

TEST_F(CrpFileTest, FailingWriteIsReportedNotSuccess)
{
    // 256 KiB is far more than the pipe's 512-byte buffers, so the text cannot simply vanish into
    // them before the reading end goes.
    WriteBytes(m_dir.Path(L"plain.log"), Pattern(256 * 1024));
    BrokenPipe pipe;
    ASSERT_NE(INVALID_HANDLE_VALUE, pipe.server);
    EXPECT_EQ(KvCrp::kEncryptFailed,
              EncryptFileWithPassword("pw", m_dir.Path(L"plain.log").c_str(), pipe.name.c_str()));
    // The flag is read only after the thread has ended, when its value is final.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pipe.thread, kvtest::kStepWaitMs));
    EXPECT_TRUE(pipe.connected);   // it was opened: the writes failed
}
