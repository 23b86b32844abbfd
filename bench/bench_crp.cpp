// ".CRP" cipher speed: enciphering and deciphering a 20 MiB log file, and the counter-mode
// stream alone on the processor's and on the system's AES. bench/crp_vs_openssl.sh runs it
// beside openssl on the same file.
//   bench_crp <folder>   (writes <folder>\bench.log, bench.CRP and bench.back)
#include "logging/KvCipherPrimitives.h"
#include "logging/PasswordFileCipher.h"

#include "BenchClock.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kBytes = 20 * 1024 * 1024;

bool WriteLogFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::wstring line;
    for (size_t written = 0, n = 0; written < kBytes; written += line.size() * 2, ++n) {
        line = L"2026-12-30 10:00:00.000 [0x1234] ERROR      line " + std::to_wstring(n) + L" of the log\r\n";
        line.resize(std::min(line.size(), (kBytes - written) / 2));
        fwrite(line.data(), 2, line.size(), file);
    }
    return fclose(file) == 0;
}

double CounterStream(KvCipher::CAes256::Engine engine)
{
    const BYTE key[32] = {1, 2, 3};
    KvCipher::CAesCtr ctr(key, engine);
    std::vector<BYTE> piece(1024);
    const double start = BenchSeconds();
    for (size_t done = 0; done < kBytes; done += piece.size())
        ctr.Apply(piece.data(), piece.size());
    return BenchSeconds() - start;
}

double MacStream()
{
    const BYTE key[32] = {4, 5, 6};
    KvCipher::CHmacSha1 mac(key, sizeof(key));
    std::vector<BYTE> piece(1024);
    const double start = BenchSeconds();
    for (size_t done = 0; done < kBytes; done += piece.size())
        mac.Add(piece.data(), piece.size());
    BYTE digest[KvCipher::kSha1Bytes];
    mac.Finish(digest);
    return BenchSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    const std::string plain = folder + "bench.log", crp = folder + "bench.CRP", back = folder + "bench.back";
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
    if (KvCipher::CAes256::ProcessorHasAes())
        printf("module   AES-256 counter stream, processor AES: %.3f s\n",
               CounterStream(KvCipher::CAes256::Engine::Processor));
    printf("module   AES-256 counter stream, system (CNG) AES: %.3f s\n",
           CounterStream(KvCipher::CAes256::Engine::System));
    printf("module   HMAC-SHA1 stream, system (CNG): %.3f s\n", MacStream());
    return 0;
}
