#pragma once
// Password encryption of a whole file into a ".CRP" file: a 16-byte salt, a 2-byte password
// verifier, the bytes in AES-256 counter mode and a 10-byte HMAC-SHA1 authentication code,
// with the keys derived by PBKDF2-HMAC-SHA1 (1,000 iterations). The layout is that of the
// WinZip AES encryption of one zip entry (AE-2, key strength 3) without the zip headers, so
// a ".CRP" file is always 28 bytes longer than its plain file.
//
// The paths are UTF-16: any path the system can name works. The password is taken as the
// bytes of its string in the system's ANSI code page, as every ".CRP" file was written.
// Every state lives in the call; both functions may run on any thread. A destination that
// does not hold a complete result is removed before the function returns.
#include <windows.h>

namespace KvCrp {

constexpr int kOk = 0;
// EncryptFileWithPassword: the source or the destination cannot be opened, or a read or
// write failed (a full disk), or the system's cipher failed.
constexpr int kEncryptFailed = 1;
// DecryptFileWithPassword: the source or the destination cannot be opened, or a read or
// write failed, or the system's cipher failed.
constexpr int kDecryptFailed = 2;
// DecryptFileWithPassword: the password verifier does not match (wrong password).
constexpr int kWrongPassword = 3;
// DecryptFileWithPassword: the authentication code does not match, or the source is too
// short to be a ".CRP" file (damaged file, or a wrong password that passed the verifier).
constexpr int kDamaged = 4;
// Either function: the password is longer than kMaxPasswordBytes (nothing is opened).
constexpr int kPasswordTooLong = 5;

constexpr unsigned kMaxPasswordBytes = 128;
constexpr unsigned kSaltBytes = 16;
constexpr unsigned kVerifierBytes = 2;
constexpr unsigned kMacBytes = 10;
constexpr unsigned kOverheadBytes = kSaltBytes + kVerifierBytes + kMacBytes;   // 28

} // namespace KvCrp

int EncryptFileWithPassword(const char* password, LPCWSTR sourcePath, LPCWSTR destinationPath);
int DecryptFileWithPassword(const char* password, LPCWSTR sourcePath, LPCWSTR destinationPath);
