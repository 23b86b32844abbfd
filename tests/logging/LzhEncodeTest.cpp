// The compressor's own edges; tools/check-lzh-streams.sh has lhasa and 7-Zip read its streams.
#include "logging/LzhEncode.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Drives LzhEncode through callbacks for reading, writing, allocating and freeing, and checks its
// return value, its piece sizes and its code lengths. The read and write callbacks carry no
// context argument, so input, position and counters are globals shared by the helpers below. A
// test that uses them calls Reset first, or it would see the previous test's counts. The last test
// brings its own callbacks, as it runs two compressions at once.
std::vector<unsigned char> g_input;
size_t g_read = 0;
int g_reads = 0, g_writes = 0;
size_t g_written = 0;

void Reset(std::vector<unsigned char> input)
{
    g_input = std::move(input);
    g_read = 0;
    g_reads = g_writes = 0;
    g_written = 0;
}

int Read(unsigned char* buffer, int count)
{
    ++g_reads;
    // Clamped to what is left, so the read after the last byte returns 0, which ends the input.
    const size_t n = std::min(static_cast<size_t>(count), g_input.size() - g_read);
    std::copy(g_input.begin() + g_read, g_input.begin() + g_read + n, buffer);
    g_read += n;
    return static_cast<int>(n);
}

int Write(const unsigned char*, int count)
{
    ++g_writes;
    g_written += static_cast<size_t>(count);
    return count;
}

int RefuseWrite(const unsigned char*, int)
{
    ++g_writes;
    return 0;
}

void* NoMemory(size_t)
{
    return nullptr;
}

std::vector<unsigned char> Noise(size_t n)
{
    std::vector<unsigned char> bytes(n);
    // The fixed seed makes every run compress the same bytes. The product wraps as unsigned
    // arithmetic allows, and bits 16 to 23 are taken because the low bits of such a generator
    // repeat after short periods.
    unsigned seed = 7;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

} // namespace

TEST(LzhEncode, WithoutWorkingMemoryNothingIsReadOrWritten)
{
    Reset(Noise(1000));
    EXPECT_EQ(LzhEncode(Read, Write, NoMemory, std::free), 1);
    EXPECT_EQ(g_reads, 0);
    EXPECT_EQ(g_writes, 0);
}

TEST(LzhEncode, AFailingFirstWriteEndsTheStream)
{
    Reset(Noise(100000));   // incompressible: far more than one 4,096-byte piece
    // A refused write still returns 0; the value 1 is seen above when the working memory cannot be
    // had. The single counted write shows that nothing more is offered after the refusal.
    EXPECT_EQ(LzhEncode(Read, RefuseWrite, std::malloc, std::free), 0);
    EXPECT_EQ(g_writes, 1);
}

TEST(LzhEncode, WritesInPiecesOf4096AndReadsTheWholeInput)
{
    Reset(Noise(100000));
    EXPECT_EQ(LzhEncode(Read, Write, std::malloc, std::free), 0);
    EXPECT_EQ(g_read, g_input.size());
    EXPECT_GT(g_written, 100000u);                      // no gain on noise, a little loss
    // Rounds up, as only the last piece may be short: 100,001 bytes would take 24 full pieces and
    // one of 1,697, so 25 writes.
    EXPECT_EQ(static_cast<size_t>(g_writes), (g_written + 4095) / 4096);
}

TEST(LzhEncode, AnEmptyInputGivesAnEmptyStream)
{
    Reset({});
    EXPECT_EQ(LzhEncode(Read, Write, std::malloc, std::free), 0);
    EXPECT_EQ(g_written, 0u);
}

TEST(LzhEncode, CodeLengthsOfFibonacciFrequenciesAreHeldTo16Bits)
{
    // A Huffman tree over these is 23 deep.
    unsigned short freq[24] = {1, 1};
    // The last value is 46,368, which still fits 16 bits; a 25th would be 75,025 and overflow.
    for (int i = 2; i < 24; ++i)
        freq[i] = static_cast<unsigned short>(freq[i - 1] + freq[i - 2]);
    unsigned counts[17] = {};
    LzhCountCodeLengths(freq, 24, counts);
    unsigned codes = 0;
    unsigned long kraft = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        codes += counts[bits];
        // A code of this length takes up 2^(16 - bits) of the 65,536 possible 16-bit strings, for
        // example 16,384 for a 2-bit code.
        kraft += static_cast<unsigned long>(counts[bits]) << (16 - bits);
    }
    EXPECT_EQ(codes, 24u);
    EXPECT_EQ(kraft, 1ul << 16);   // a complete code: every bit string decodes
    EXPECT_GT(counts[16], 0u);
}

TEST(LzhEncode, EqualFrequenciesGiveEqualLengths)
{
    const unsigned short freq[6] = {5, 0, 5, 5, 0, 5};
    unsigned counts[17] = {};
    LzhCountCodeLengths(freq, 6, counts);
    // Only the four symbols with a nonzero frequency get a code, and four equal ones fill the
    // 2-bit codes exactly.
    EXPECT_EQ(counts[2], 4u);
}

TEST(LzhEncode, OneCompressionRunsAtATime)
{
    // Static, so that the lambda can use the counters without capturing them; a lambda with
    // captures would not convert to a plain function pointer.
    static std::atomic<int> running{0};
    static std::atomic<int> overlaps{0};
    auto slowRead = [](unsigned char* buffer, int count) -> int {
        static thread_local int calls = 0;
        // fetch_add returns the count before the addition, so anything but 0 means the other
        // thread is inside its read too. The sleep keeps that window open long enough to be
        // noticed.
        if (running.fetch_add(1) != 0)
            ++overlaps;
        ::Sleep(5);
        running.fetch_sub(1);
        // Counted per thread: three full buffers, then 0 as the end of input, with the count reset
        // for a later run on the same thread.
        if (++calls > 3) {
            calls = 0;
            return 0;
        }
        std::fill(buffer, buffer + count, static_cast<unsigned char>('a'));
        return count;
    };
    auto sink = [](const unsigned char*, int count) -> int { return count; };
    std::thread other([&] { LzhEncode(slowRead, sink, std::malloc, std::free); });
    LzhEncode(slowRead, sink, std::malloc, std::free);
    other.join();
    EXPECT_EQ(overlaps.load(), 0);
}
