// ".CRP" cipher speed: enciphering and deciphering a 20 MiB log file, and the counter-mode
// stream alone on the processor's and on the system's AES. bench/crp_vs_openssl.sh runs it
// beside openssl on the same file.
//   bench_crp <folder>   (writes <folder>\bench.log, bench.CRP and bench.back)
#include "classlib/CString.h"
#include "logging/KvCipherPrimitives.h"
#include "logging/PasswordFileCipher.h"

#include "BenchClock.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times the file cipher end to end and then its parts, so that the total can be set against the
// cost of AES, HMAC and plain file access. One generated log is enciphered and deciphered three
// times, each round reading what the step before it wrote, and the fastest time is kept. The
// in-memory streams push the same number of bytes through one reused buffer, with no disk
// involved. A failing step ends the run with its own exit code, 1 to 3.
constexpr size_t kBytes = 20 * 1024 * 1024;
constexpr size_t kPieceBytes = 1024 * 1024;   // as the file cipher reads and writes

bool WriteLogFile(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    std::wstring line;
    // The count is in bytes while a line's size is in two-byte units, hence the doubling here and
    // the halving below.
    for (size_t written = 0, n = 0; written < kBytes; written += line.size() * 2, ++n) {
        line = L"2026-12-30 10:00:00.000 [0x1234] ERROR      line " + std::to_wstring(n) + L" of the log\r\n";
        // Cuts the last line so that the file ends at exactly kBytes: with 60 bytes left, at most
        // 30 units stay.
        line.resize(std::min(line.size(), (kBytes - written) / 2));
        fwrite(line.data(), 2, line.size(), file);
    }
    // Closing flushes what is still buffered, so a failure at that point is reported too.
    return fclose(file) == 0;
}

double CounterStream(KvCipher::CAes256::Engine engine)
{
    const BYTE key[32] = {1, 2, 3};
    KvCipher::CAesCtr ctr(key, engine);
    std::vector<BYTE> piece(kPieceBytes);
    // The clock starts after key setup and allocation, so only the stream is timed.
    const double start = BenchSeconds();
    // kBytes is a whole multiple of the piece, so this makes exactly 20 passes.
    for (size_t done = 0; done < kBytes; done += piece.size())
        ctr.Apply(piece.data(), piece.size());
    return BenchSeconds() - start;
}

double MacStream()
{
    const BYTE key[32] = {4, 5, 6};
    KvCipher::CHmacSha1 mac(key, sizeof(key));
    std::vector<BYTE> piece(kPieceBytes);
    const double start = BenchSeconds();
    for (size_t done = 0; done < kBytes; done += piece.size())
        mac.Add(piece.data(), piece.size());
    BYTE digest[KvCipher::kSha1Bytes];
    // The digest is unused, but finishing belongs to the measured work.
    mac.Finish(digest);
    return BenchSeconds() - start;
}

// The file handling alone: the plain file copied in the cipher's pieces, best of three.
double FileCopy(const std::wstring& from, const std::wstring& to)
{
    std::vector<BYTE> piece(kPieceBytes);
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double start = BenchSeconds();
        HANDLE source = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        HANDLE target = ::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD got = 0, written = 0;
        // At the end of the file ReadFile succeeds with zero bytes, so the count has to be tested
        // as well.
        while (::ReadFile(source, piece.data(), kPieceBytes, &got, nullptr) && got > 0)
            ::WriteFile(target, piece.data(), got, &written, nullptr);
        ::CloseHandle(source);
        ::CloseHandle(target);
        // Opening and closing both files count towards the time.
        best = std::min(best, BenchSeconds() - start);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    std::wstring folder = static_cast<LPCWSTR>(CString(argc > 1 ? argv[1] : "."));
    // The names below are appended directly, so the folder must end in a separator.
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    const std::wstring plain = folder + L"bench.log", crp = folder + L"bench.CRP", back = folder + L"bench.back";
    if (!WriteLogFile(plain))
        return 1;
    double encipher = 1e30, decipher = 1e30;
    for (int round = 0; round < 3; ++round) {
        double start = BenchSeconds();
        if (EncryptFileWithPassword("KVLOG", plain.c_str(), crp.c_str()) != KvCrp::kOk)
            return 2;
        encipher = std::min(encipher, BenchSeconds() - start);
        start = BenchSeconds();
        if (DecryptFileWithPassword("KVLOG", crp.c_str(), back.c_str()) != KvCrp::kOk)
            return 3;
        decipher = std::min(decipher, BenchSeconds() - start);
    }
    printf("module   EncryptFileWithPassword 20 MiB: %.3f s (best of 3)\n", encipher);
    printf("module   DecryptFileWithPassword 20 MiB: %.3f s (best of 3)\n", decipher);
    // Without processor AES this line is left out of the report.
    if (KvCipher::CAes256::ProcessorHasAes())
        printf("module   AES-256 counter stream, processor AES: %.3f s\n",
               CounterStream(KvCipher::CAes256::Engine::Processor));
    printf("module   AES-256 counter stream, system (CNG) AES: %.3f s\n",
           CounterStream(KvCipher::CAes256::Engine::System));
    printf("module   HMAC-SHA1 stream, system (CNG): %.3f s\n", MacStream());
    // Overwrites bench.back, which is no longer needed by now.
    printf("module   file copy alone, 1 MiB pieces: %.3f s (best of 3)\n", FileCopy(plain, back));
    return 0;
}
