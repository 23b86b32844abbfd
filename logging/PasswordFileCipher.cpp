/*
 * Turns a file into a password-protected copy and back, each public function reporting its outcome
 * as a KvCrp result code. Encryption writes a random salt, a password verifier, the AES
 * counter-mode cipher text and a shortened HMAC, in that order, and decryption reads them back in
 * the same order. Both directions open their files through one owner object, derive the keys from
 * password and salt, then stream the body through a single large buffer. The destination is
 * deleted on every return that comes before Keep(), so a failed call leaves no partial result
 * behind.
 */
#include "logging/PasswordFileCipher.h"

#include "classlib/CHandleT.h"
#include "logging/KvCipherPrimitives.h"

#include <cstring>
#include <memory>
#include <new>

using namespace KvCipher;

namespace {

constexpr ULONG kIterations = 1000;
// Every read and write is a system call, and under Wine a costly one: the file goes through
// in few large pieces, each read once and written once.
constexpr DWORD kPieceBytes = 1 << 20;
// Both keys are 32 bytes, so the verifier takes the last 2 of the 66.
constexpr size_t kKeyMaterialBytes = 2 * kAesKeyBytes + KvCrp::kVerifierBytes;   // 66

// Keys for one file: AES key, HMAC key and verifier, wiped when the call ends.
class CKeyMaterial
{
public:
    CKeyMaterial() = default;
    ~CKeyMaterial() { ::SecureZeroMemory(m_bytes, sizeof(m_bytes)); }
    CKeyMaterial(const CKeyMaterial&) = delete;
    CKeyMaterial& operator=(const CKeyMaterial&) = delete;

    // One derivation fills the whole array: bytes 0 to 31 become the AES key, 32 to 63 the HMAC
    // key, 64 and 65 the verifier. Changing the order or the sizes makes existing files
    // unreadable.
    bool Derive(const char* password, const BYTE* salt)
    {
        return DerivePbkdf2Sha1(reinterpret_cast<const BYTE*>(password), strlen(password), salt,
                                KvCrp::kSaltBytes, kIterations, m_bytes, sizeof(m_bytes));
    }
    const BYTE* AesKey() const { return m_bytes; }
    const BYTE* MacKey() const { return m_bytes + kAesKeyBytes; }
    const BYTE* Verifier() const { return m_bytes + 2 * kAesKeyBytes; }

private:
    BYTE m_bytes[kKeyMaterialBytes] = {};
};

bool ReadAll(HANDLE file, BYTE* data, DWORD length)
{
    while (length > 0) {
        DWORD got = 0;
        // End of file before length bytes have arrived counts as failure, so callers never work on
        // a partly filled buffer.
        if (!::ReadFile(file, data, length, &got, nullptr) || got == 0)
            return false;
        data += got;
        length -= got;
    }
    return true;
}

bool WriteAll(HANDLE file, const BYTE* data, DWORD length)
{
    while (length > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, data, length, &written, nullptr) || written == 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// The source, the destination and the piece buffer of one call. The destination is removed
// at the end unless it was kept; the buffer, which held plain text, is wiped.
class CCipherFiles
{
public:
    CCipherFiles() = default;
    ~CCipherFiles()
    {
        // The buffer is still null when Open gave up early.
        if (m_piece)
            ::SecureZeroMemory(m_piece.get(), kPieceBytes);
        // The handle is closed first because it was opened without delete sharing, and DeleteFileW
        // would fail while it is open.
        if (m_destination && !m_kept) {
            m_destination.Close();
            ::DeleteFileW(m_destinationPath);
        }
    }
    CCipherFiles(const CCipherFiles&) = delete;
    CCipherFiles& operator=(const CCipherFiles&) = delete;

    // kOk, or the result to give: the arguments are checked before anything is opened, and
    // the destination is created only once the source is open.
    int Open(const char* password, LPCWSTR sourcePath, LPCWSTR destinationPath, int failure)
    {
        if (!password || !sourcePath || !destinationPath)
            return failure;
        if (strlen(password) > KvCrp::kMaxPasswordBytes)
            return KvCrp::kPasswordTooLong;
        m_source.Attach(::CreateFileW(sourcePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!m_source)
            return failure;
        m_piece.reset(new (std::nothrow) BYTE[kPieceBytes]);
        if (!m_piece)
            return failure;
        // The pointer is kept, not the text, so the caller's string must outlive this object.
        m_destinationPath = destinationPath;
        m_destination.Attach(::CreateFileW(destinationPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        return m_destination ? KvCrp::kOk : failure;
    }

    HANDLE Source() const { return m_source; }
    HANDLE Destination() const { return m_destination; }
    BYTE* Piece() const { return m_piece.get(); }
    // The destination holds the complete result.
    void Keep() { m_kept = true; }

private:
    CFileHandle m_source;
    CFileHandle m_destination;
    LPCWSTR m_destinationPath = nullptr;
    std::unique_ptr<BYTE[]> m_piece;
    bool m_kept = false;
};

// The HMAC covers the cipher text, so Apply must come before Add. Short reads do no harm, since
// both the key stream and the HMAC carry on across pieces of any size.
bool EncipherStream(const CCipherFiles& files, CAesCtr& ctr, CHmacSha1& mac)
{
    BYTE* const piece = files.Piece();
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(files.Source(), piece, kPieceBytes, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (!ctr.Apply(piece, got) || !mac.Add(piece, got) || !WriteAll(files.Destination(), piece, got))
            return false;
    }
}

// Here Add comes before Apply, because the HMAC needs the cipher text that Apply overwrites in
// place. A length of 0 succeeds without reading.
bool DecipherStream(const CCipherFiles& files, ULONGLONG length, CAesCtr& ctr, CHmacSha1& mac)
{
    BYTE* const piece = files.Piece();
    while (length > 0) {
        // The comparison is made in 64 bits before the cast, so lengths past 4 GiB aren't cut. A
        // body of 2,500,000 bytes goes through as 1,048,576, 1,048,576 and 402,848.
        const DWORD want = length < kPieceBytes ? static_cast<DWORD>(length) : kPieceBytes;
        if (!ReadAll(files.Source(), piece, want) || !mac.Add(piece, want) || !ctr.Apply(piece, want) ||
            !WriteAll(files.Destination(), piece, want))
            return false;
        length -= want;
    }
    return true;
}

} // namespace

int EncryptFileWithPassword(const char* password, LPCWSTR sourcePath, LPCWSTR destinationPath)
{
    CCipherFiles files;
    const int opened = files.Open(password, sourcePath, destinationPath, KvCrp::kEncryptFailed);
    if (opened != KvCrp::kOk)
        return opened;

    // The counter starts at 1 for every file, so a fresh salt is what keeps two files under one
    // password from sharing a key stream.
    BYTE salt[KvCrp::kSaltBytes];
    CKeyMaterial keys;
    if (!RandomBytes(salt, sizeof(salt)) || !keys.Derive(password, salt))
        return KvCrp::kEncryptFailed;
    CAesCtr ctr(keys.AesKey());
    CHmacSha1 mac(keys.MacKey(), kAesKeyBytes);
    BYTE digest[kSha1Bytes];
    if (!ctr.IsReady() || !mac.IsReady() || !WriteAll(files.Destination(), salt, sizeof(salt)) ||
        !WriteAll(files.Destination(), keys.Verifier(), KvCrp::kVerifierBytes) || !EncipherStream(files, ctr, mac) ||
        !mac.Finish(digest) || !WriteAll(files.Destination(), digest, KvCrp::kMacBytes))
        return KvCrp::kEncryptFailed;
    files.Keep();
    return KvCrp::kOk;
}

int DecryptFileWithPassword(const char* password, LPCWSTR sourcePath, LPCWSTR destinationPath)
{
    CCipherFiles files;
    const int opened = files.Open(password, sourcePath, destinationPath, KvCrp::kDecryptFailed);
    if (opened != KvCrp::kOk)
        return opened;

    LARGE_INTEGER length = {};
    if (!::GetFileSizeEx(files.Source(), &length))
        return KvCrp::kDecryptFailed;
    // This also keeps the unsigned subtraction of the overhead further down from wrapping round.
    if (length.QuadPart < static_cast<LONGLONG>(KvCrp::kOverheadBytes))
        return KvCrp::kDamaged;

    BYTE salt[KvCrp::kSaltBytes];
    BYTE verifier[KvCrp::kVerifierBytes];
    CKeyMaterial keys;
    if (!ReadAll(files.Source(), salt, sizeof(salt)) || !keys.Derive(password, salt) ||
        !ReadAll(files.Source(), verifier, sizeof(verifier)))
        return KvCrp::kDecryptFailed;
    // Rejects a wrong password before the body is read. With 2 bytes, about one wrong password in
    // 65,536 passes here and then ends as kDamaged at the HMAC; a changed salt usually shows up
    // here as a wrong password.
    if (memcmp(verifier, keys.Verifier(), sizeof(verifier)) != 0)
        return KvCrp::kWrongPassword;

    CAesCtr ctr(keys.AesKey());
    CHmacSha1 mac(keys.MacKey(), kAesKeyBytes);
    BYTE digest[kSha1Bytes];
    BYTE stored[KvCrp::kMacBytes];
    // DecipherStream stops right after the body, which leaves the file position at the stored HMAC
    // for the last read.
    if (!ctr.IsReady() || !mac.IsReady() ||
        !DecipherStream(files, static_cast<ULONGLONG>(length.QuadPart) - KvCrp::kOverheadBytes, ctr, mac) ||
        !mac.Finish(digest) || !ReadAll(files.Source(), stored, sizeof(stored)))
        return KvCrp::kDecryptFailed;
    // Plain text is already in the destination by now; returning without Keep() removes it. The
    // first kMacBytes of the digest are compared, as many as encryption stored.
    if (!EqualInConstantTime(stored, digest, sizeof(stored)))
        return KvCrp::kDamaged;
    files.Keep();
    return KvCrp::kOk;
}
