#include "logging/PasswordFileCipher.h"

#include "logging/KvCipherPrimitives.h"

#include <cstdio>
#include <cstring>
#include <io.h>
#include <memory>

using namespace KvCipher;

namespace {

constexpr ULONG kIterations = 1000;
constexpr size_t kPieceBytes = 1024;
constexpr size_t kKeyMaterialBytes = 2 * kAesKeyBytes + KvCrp::kVerifierBytes;   // 66

struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
using CFilePtr = std::unique_ptr<FILE, FileCloser>;

// Keys for one file: AES key, HMAC key and verifier, wiped when the call ends.
class CKeyMaterial
{
public:
    CKeyMaterial() = default;
    ~CKeyMaterial() { ::SecureZeroMemory(m_bytes, sizeof(m_bytes)); }
    CKeyMaterial(const CKeyMaterial&) = delete;
    CKeyMaterial& operator=(const CKeyMaterial&) = delete;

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

bool PasswordTooLong(const char* password)
{
    return strlen(password) > KvCrp::kMaxPasswordBytes;
}

bool WriteAll(FILE* file, const void* data, size_t length)
{
    return fwrite(data, 1, length, file) == length;
}

bool ReadAll(FILE* file, void* data, size_t length)
{
    return fread(data, 1, length, file) == length;
}

// Closes the destination and reports whether everything reached the disk.
bool CloseChecked(CFilePtr& file)
{
    FILE* const raw = file.release();
    return fclose(raw) == 0;
}

int Discard(CFilePtr& destination, const char* path, int result)
{
    destination.reset();
    remove(path);
    return result;
}

bool EncipherStream(FILE* source, FILE* destination, CAesCtr& ctr, CHmacSha1& mac)
{
    BYTE piece[kPieceBytes];
    for (;;) {
        const size_t got = fread(piece, 1, sizeof(piece), source);
        if (got == 0)
            return !ferror(source);
        if (!ctr.Apply(piece, got) || !mac.Add(piece, got) || !WriteAll(destination, piece, got))
            return false;
    }
}

bool DecipherStream(FILE* source, FILE* destination, long long length, CAesCtr& ctr, CHmacSha1& mac)
{
    BYTE piece[kPieceBytes];
    while (length > 0) {
        const size_t want = length < static_cast<long long>(sizeof(piece)) ? static_cast<size_t>(length)
                                                                           : sizeof(piece);
        if (!ReadAll(source, piece, want) || !mac.Add(piece, want) || !ctr.Apply(piece, want) ||
            !WriteAll(destination, piece, want))
            return false;
        length -= static_cast<long long>(want);
    }
    return true;
}

long long FileLength(FILE* file)
{
    return _filelengthi64(_fileno(file));
}

// Checks the arguments and opens both files; kOk or the result to give.
int OpenFiles(const char* password, const char* sourcePath, const char* destinationPath, CFilePtr& source,
              CFilePtr& destination, int failure)
{
    if (!password || !sourcePath || !destinationPath)
        return failure;
    if (PasswordTooLong(password))
        return KvCrp::kPasswordTooLong;
    source.reset(fopen(sourcePath, "rb"));
    if (source)
        destination.reset(fopen(destinationPath, "wb"));
    return destination ? KvCrp::kOk : failure;
}

} // namespace

int EncryptFileWithPassword(const char* password, const char* sourcePath, const char* destinationPath)
{
    CFilePtr source, destination;
    const int opened = OpenFiles(password, sourcePath, destinationPath, source, destination, KvCrp::kEncryptFailed);
    if (opened != KvCrp::kOk)
        return opened;

    BYTE salt[KvCrp::kSaltBytes];
    CKeyMaterial keys;
    if (!RandomBytes(salt, sizeof(salt)) || !keys.Derive(password, salt))
        return Discard(destination, destinationPath, KvCrp::kEncryptFailed);
    CAesCtr ctr(keys.AesKey());
    CHmacSha1 mac(keys.MacKey(), kAesKeyBytes);
    BYTE digest[kSha1Bytes];
    if (!ctr.IsReady() || !mac.IsReady() || !WriteAll(destination.get(), salt, sizeof(salt)) ||
        !WriteAll(destination.get(), keys.Verifier(), KvCrp::kVerifierBytes) ||
        !EncipherStream(source.get(), destination.get(), ctr, mac) || !mac.Finish(digest) ||
        !WriteAll(destination.get(), digest, KvCrp::kMacBytes) || !CloseChecked(destination))
        return Discard(destination, destinationPath, KvCrp::kEncryptFailed);
    return KvCrp::kOk;
}

int DecryptFileWithPassword(const char* password, const char* sourcePath, const char* destinationPath)
{
    CFilePtr source, destination;
    const int opened = OpenFiles(password, sourcePath, destinationPath, source, destination, KvCrp::kDecryptFailed);
    if (opened != KvCrp::kOk)
        return opened;

    const long long length = FileLength(source.get());
    if (length < 0)
        return Discard(destination, destinationPath, KvCrp::kDecryptFailed);
    if (length < static_cast<long long>(KvCrp::kOverheadBytes))
        return Discard(destination, destinationPath, KvCrp::kDamaged);

    BYTE salt[KvCrp::kSaltBytes];
    BYTE verifier[KvCrp::kVerifierBytes];
    CKeyMaterial keys;
    if (!ReadAll(source.get(), salt, sizeof(salt)) || !keys.Derive(password, salt) ||
        !ReadAll(source.get(), verifier, sizeof(verifier)))
        return Discard(destination, destinationPath, KvCrp::kDecryptFailed);
    if (memcmp(verifier, keys.Verifier(), sizeof(verifier)) != 0)
        return Discard(destination, destinationPath, KvCrp::kWrongPassword);

    CAesCtr ctr(keys.AesKey());
    CHmacSha1 mac(keys.MacKey(), kAesKeyBytes);
    BYTE digest[kSha1Bytes];
    BYTE stored[KvCrp::kMacBytes];
    if (!ctr.IsReady() || !mac.IsReady() ||
        !DecipherStream(source.get(), destination.get(), length - KvCrp::kOverheadBytes, ctr, mac) ||
        !mac.Finish(digest) || !ReadAll(source.get(), stored, sizeof(stored)))
        return Discard(destination, destinationPath, KvCrp::kDecryptFailed);
    if (!EqualInConstantTime(stored, digest, sizeof(stored)))
        return Discard(destination, destinationPath, KvCrp::kDamaged);
    if (!CloseChecked(destination))
        return Discard(destination, destinationPath, KvCrp::kDecryptFailed);
    return KvCrp::kOk;
}
