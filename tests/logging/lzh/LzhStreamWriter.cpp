// Writes one level-0 LHA archive per case, each holding one "-lh5-" stream of LzhEncode, with the
// case's input beside it: tools/check-lzh-streams.sh has lhasa and 7-Zip test and extract them.
//   lzh_stream_writer.exe <folder>
#include "logging/LzhEncode.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/basic_log.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes* g_input = nullptr;
size_t g_read = 0;
Bytes g_stream;

int ReadInput(unsigned char* buffer, int count)
{
    const size_t n = std::min(static_cast<size_t>(count), g_input->size() - g_read);
    std::copy(g_input->begin() + g_read, g_input->begin() + g_read + n, buffer);
    g_read += n;
    return static_cast<int>(n);
}

int WriteStream(const unsigned char* data, int count)
{
    g_stream.insert(g_stream.end(), data, data + count);
    return count;
}

unsigned short Crc16(const Bytes& data)
{
    unsigned crc = 0;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<unsigned short>(crc);
}

void PutLE(Bytes& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

Bytes Archive(const std::string& name, const Bytes& input, const Bytes& stream)
{
    Bytes header;
    for (char c : std::string("-lh5-"))
        header.push_back(static_cast<unsigned char>(c));
    PutLE(header, static_cast<unsigned>(stream.size()), 4);
    PutLE(header, static_cast<unsigned>(input.size()), 4);
    PutLE(header, 0x5A210000, 4);   // 1 Jan 2025, 00:00
    header.push_back(0x20);         // archive attribute
    header.push_back(0);            // level 0
    header.push_back(static_cast<unsigned char>(name.size()));
    header.insert(header.end(), name.begin(), name.end());
    PutLE(header, Crc16(input), 2);
    unsigned sum = 0;
    for (unsigned char byte : header)
        sum += byte;
    Bytes archive;
    archive.push_back(static_cast<unsigned char>(header.size()));
    archive.push_back(static_cast<unsigned char>(sum));
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.push_back(0);           // end of the archive
    return archive;
}

bool Save(const std::string& path, const Bytes& data)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && ok;
}

unsigned g_seed = 12345;
unsigned Random()
{
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

Bytes RandomBytes(size_t n)
{
    Bytes bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(Random());
    return bytes;
}

// Symbol k occurs fib(k) times, in random order, 6,764 bytes in one block: literal counts that
// make deep trees (the matches the text also holds keep this one within 16 bits; the length
// limit itself is tested in LzhEncodeTest).
Bytes FibonacciText()
{
    std::vector<unsigned> weights = {1, 1};
    while (weights.size() < 18)
        weights.push_back(weights[weights.size() - 1] + weights[weights.size() - 2]);
    Bytes text;
    for (size_t k = 0; k < weights.size(); ++k)
        text.insert(text.end(), weights[k], static_cast<unsigned char>('A' + k));
    for (size_t i = text.size(); i > 1; --i)
        std::swap(text[i - 1], text[Random() % i]);
    return text;
}

Bytes RingOfLogLines()
{
    C_BasicLog_LogOut_RingBuffer ring;   // 1,048,576 code units
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    C_BasicLog_Log log(&multiplier);
    for (long i = 0; ring.GetFill() < ring.GetCapacity() || i < 30000; ++i)
        BasicLog_Write(&log, LOG_INFO, L"request %ld of %s took %ld ms, answer %s", i, L"upload", i % 97,
                       i % 5 ? L"<rsp stat=\"ok\"/>" : L"<rsp stat=\"fail\"><err code=\"98\"/></rsp>");
    Bytes bytes;
    ring.Enumerate([](const wchar_t* part, DWORD length, void* context) -> BOOL {
        auto* out = static_cast<Bytes*>(context);
        const auto* raw = reinterpret_cast<const unsigned char*>(part);
        out->insert(out->end(), raw, raw + length);
        return TRUE;
    }, &bytes);
    return bytes;
}

BOOL CollectDump(const void* data, DWORD length, void* context)
{
    const auto* raw = static_cast<const unsigned char*>(data);
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), raw, raw + length);
    return TRUE;
}

DWORD LE32(const Bytes& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

// The blocks of a wrapped ring's dump, each stream as an archive of its own with its part
// beside it ("dump-0", "dump-1"); false when the dump is not as its header says.
bool WriteDumpCases(const std::string& folder)
{
    C_BasicLog_LogOut_RingBuffer ring(50000);
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    C_BasicLog_Log log(&multiplier);
    for (long i = 0; i < 3000; ++i)
        BasicLog_Write(&log, LOG_INFO, L"dump line %ld of %s", i, L"the ring");
    Bytes dump;
    if (!ring.HasWrapped() || !ring.SaveCompressed(CollectDump, &dump))
        return false;
    std::vector<Bytes> parts;
    ring.Enumerate([](const wchar_t* part, DWORD length, void* context) -> BOOL {
        const auto* raw = reinterpret_cast<const unsigned char*>(part);
        static_cast<std::vector<Bytes>*>(context)->emplace_back(raw, raw + length);
        return TRUE;
    }, &parts);
    size_t at = C_BasicLog_LogOut_RingBuffer::kLgzHeaderBytes;
    for (size_t block = 0; block < parts.size(); ++block) {
        if (dump.size() - at < 12 || LE32(dump, at) != C_BasicLog_LogOut_RingBuffer::kLgzBlockMagic ||
            LE32(dump, at + 8) != parts[block].size())
            return false;
        const DWORD packed = LE32(dump, at + 4);
        const Bytes stream(dump.begin() + at + 12, dump.begin() + at + 12 + packed);
        at += 12 + packed;
        const std::string name = "dump-" + std::to_string(block);
        if (!Save(folder + "\\" + name + ".lzh", Archive(name + ".bin", parts[block], stream)) ||
            !Save(folder + "\\" + name + ".bin", parts[block]))
            return false;
    }
    return at == dump.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lzh_stream_writer <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    ::CreateDirectoryA(folder.c_str(), nullptr);

    const Bytes window = RandomBytes(8192);   // repeated at the longest distance
    Bytes windowTwice = window;
    windowTwice.insert(windowTwice.end(), window.begin(), window.end());
    const struct { const char* name; Bytes input; } cases[] = {
        {"empty", {}},
        {"one", {'x'}},
        {"two", {'x', 'y'}},
        {"run", Bytes(5000, 'a')},
        {"window", windowTwice},
        {"random", RandomBytes(100000)},
        {"fibonacci", FibonacciText()},
        {"ring", RingOfLogLines()},
    };
    int failures = 0;
    for (const auto& c : cases) {
        g_input = &c.input;
        g_read = 0;
        g_stream.clear();
        const int result = LzhEncode(ReadInput, WriteStream, std::malloc, std::free);
        const std::string name = std::string(c.name) + ".bin";
        if (result != 0 || !Save(folder + "\\" + c.name + ".lzh", Archive(name, c.input, g_stream)) ||
            !Save(folder + "\\" + name, c.input)) {
            std::fprintf(stderr, "%s: not written (result %d)\n", c.name, result);
            ++failures;
            continue;
        }
        std::printf("%-10s %8zu bytes -> %8zu\n", c.name, c.input.size(), g_stream.size());
    }
    if (!WriteDumpCases(folder)) {
        std::fprintf(stderr, "dump: blocks not as the header says\n");
        ++failures;
    }
    return failures ? 1 : 0;
}
