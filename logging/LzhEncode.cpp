#include "logging/LzhEncode.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kWindow = 8192;            // 13 bits of distance
constexpr unsigned kMaxMatch = 256;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kTextSize = 2 * kWindow + kMaxMatch;
constexpr unsigned kReadPiece = 8192;
constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr int kMaxChain = 32;                 // candidates tried per position
constexpr unsigned kGoodMatch = 64;           // a match this long ends the search

constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;   // 510 literal-and-length symbols
constexpr int kNT = 19;                                // code-length symbols
constexpr int kNP = 14;                                // position symbols: bit lengths 0 to 13
constexpr int kCBits = 9, kTBits = 5, kPBits = 4;
constexpr int kMaxCodeBits = 16;

constexpr unsigned kSymbolBytes = 16384;
constexpr unsigned kBlockLimit = kSymbolBytes - 3 * 8;   // a group of eight matches still fits
constexpr unsigned kOutputBytes = 4096;

// The working memory, one piece from the caller's allocation function.
struct Work {
    unsigned char text[kTextSize];
    unsigned head[kHashSize];     // newest position of each hash
    unsigned prev[kWindow];       // the position before it with the same hash
    unsigned char symbols[kSymbolBytes];
    unsigned char output[kOutputBytes];
};

// The rest of the state is process-wide: one compression at a time, under g_lock.
SRWLOCK g_lock = SRWLOCK_INIT;

struct Code {
    unsigned short freq[2 * kNC];
    unsigned char length[kNC];
    unsigned short code[kNC];
};

struct State {
    LzhReadFunction read;
    LzhWriteFunction write;
    Work* work;
    // input
    unsigned pos, base, filled;   // absolute positions modulo 2^32; filled bytes from base
    bool atEnd;
    // symbol buffer
    unsigned symbolBytes, flagAt, flagMask;
    Code c, t, p;
    // output
    unsigned long long bits;
    int bitCount;
    unsigned outputBytes;
    bool failed;
} g;

// ---- output ---------------------------------------------------------------------------------

void FlushOutput()
{
    if (g.outputBytes && !g.failed &&
        g.write(g.work->output, static_cast<int>(g.outputBytes)) != static_cast<int>(g.outputBytes))
        g.failed = true;
    g.outputBytes = 0;
}

// Most significant bit first.
void PutBits(int count, unsigned value)
{
    if (count == 0)
        return;
    g.bits = (g.bits << count) | (value & ((1u << count) - 1));
    g.bitCount += count;
    while (g.bitCount >= 8) {
        g.bitCount -= 8;
        g.work->output[g.outputBytes++] = static_cast<unsigned char>(g.bits >> g.bitCount);
        if (g.outputBytes == kOutputBytes)
            FlushOutput();
    }
    g.bits &= (1ull << g.bitCount) - 1;
}

// ---- Huffman codes --------------------------------------------------------------------------

} // namespace

// Code lengths of a Huffman tree over the symbols that occur, held to kMaxCodeBits; counts[b] is
// the number of codes of b bits.
void LzhCountCodeLengths(const unsigned short* freq, int n, unsigned* counts)
{
    unsigned short parent[2 * kNC];
    unsigned weight[2 * kNC];
    int heap[2 * kNC];
    int heapSize = 0;
    auto less = [&](int a, int b) { return weight[a] != weight[b] ? weight[a] < weight[b] : a < b; };
    auto push = [&](int node) {
        int at = heapSize++;
        for (; at > 0 && less(node, heap[(at - 1) / 2]); at = (at - 1) / 2)
            heap[at] = heap[(at - 1) / 2];
        heap[at] = node;
    };
    auto pop = [&]() {
        const int top = heap[0];
        const int last = heap[--heapSize];
        int at = 0;
        for (;;) {
            int child = 2 * at + 1;
            if (child >= heapSize)
                break;
            if (child + 1 < heapSize && less(heap[child + 1], heap[child]))
                ++child;
            if (!less(heap[child], last))
                break;
            heap[at] = heap[child];
            at = child;
        }
        heap[at] = last;
        return top;
    };
    for (int i = 0; i < n; ++i) {
        weight[i] = freq[i];
        if (freq[i])
            push(i);
    }
    int next = n;
    while (heapSize > 1) {
        const int a = pop(), b = pop();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<unsigned short>(next);
        push(next++);
    }
    const int root = next - 1;
    std::fill(counts, counts + kMaxCodeBits + 1, 0u);
    for (int i = 0; i < n; ++i) {
        if (!freq[i])
            continue;
        int depth = 0;
        for (int node = i; node != root; node = parent[node])
            ++depth;
        ++counts[std::min(depth, kMaxCodeBits)];
    }
    // Lengths cut to the limit make the code overfull: move leaves down until it is complete.
    unsigned long total = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits)
        total += static_cast<unsigned long>(counts[bits]) << (kMaxCodeBits - bits);
    for (; total > (1ul << kMaxCodeBits); --total) {
        --counts[kMaxCodeBits];
        for (int bits = kMaxCodeBits - 1; bits > 0; --bits) {
            if (counts[bits]) {
                --counts[bits];
                counts[bits + 1] += 2;
                break;
            }
        }
    }
}

namespace {

// Builds lengths and canonical codes. Returns -1 when two or more symbols occur; otherwise the
// one symbol (0 when none), whose code is empty.
int MakeCode(int n, Code& code)
{
    std::fill(code.length, code.length + n, 0);
    std::fill(code.code, code.code + n, 0);
    int used = 0, only = 0;
    for (int i = 0; i < n; ++i)
        if (code.freq[i]) {
            ++used;
            only = i;
        }
    if (used < 2)
        return only;

    unsigned counts[kMaxCodeBits + 1];
    LzhCountCodeLengths(code.freq, n, counts);
    // The shortest codes go to the most frequent symbols.
    unsigned short order[kNC];
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (code.freq[i])
            order[count++] = static_cast<unsigned short>(i);
    std::sort(order, order + count, [&](unsigned short a, unsigned short b) {
        return code.freq[a] != code.freq[b] ? code.freq[a] > code.freq[b] : a < b;
    });
    int at = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits)
        for (unsigned k = 0; k < counts[bits]; ++k)
            code.length[order[at++]] = static_cast<unsigned char>(bits);
    // Canonical: by length, then by symbol.
    unsigned start[kMaxCodeBits + 2] = {};
    for (int bits = 1; bits <= kMaxCodeBits; ++bits)
        start[bits + 1] = (start[bits] + counts[bits]) << 1;
    for (int i = 0; i < n; ++i)
        if (code.length[i])
            code.code[i] = static_cast<unsigned short>(start[code.length[i]]++);
    return -1;
}

int Used(const Code& code, int n)
{
    while (n > 0 && code.length[n - 1] == 0)
        --n;
    return n;
}

// Lengths of the code-length or position table: 0 to 6 in three bits, longer ones as three ones
// and a unary rest; after the `special`-th length, two bits skip up to three zero lengths.
void WritePtLength(int n, int countBits, int special, const Code& code)
{
    n = Used(code, n);
    PutBits(countBits, static_cast<unsigned>(n));
    for (int i = 0; i < n;) {
        const int length = code.length[i++];
        if (length <= 6)
            PutBits(3, static_cast<unsigned>(length));
        else
            PutBits(length - 3, (1u << (length - 3)) - 2);
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i + zeros < n && code.length[i + zeros] == 0)
                ++zeros;
            PutBits(2, static_cast<unsigned>(zeros));
            i += zeros;
        }
    }
}

// Runs of zero lengths in the literal-and-length table: 1 or 2 as that many 0 symbols, 3 to 18
// as symbol 1 and 4 bits, 19 as symbols 0 and 1 with 15, 20 and more as symbol 2 and 9 bits.
// With emit false the run symbols are only counted.
void WalkCLengths(bool emit)
{
    const int n = Used(g.c, kNC);
    auto put = [&](int symbol) {
        if (emit)
            PutBits(g.t.length[symbol], g.t.code[symbol]);
        else
            ++g.t.freq[symbol];
    };
    for (int i = 0; i < n;) {
        const int length = g.c.length[i++];
        if (length) {
            put(length + 2);
            continue;
        }
        int run = 1;
        while (i < n && g.c.length[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int k = 0; k < run; ++k)
                put(0);
        } else if (run <= 18) {
            put(1);
            if (emit)
                PutBits(4, static_cast<unsigned>(run - 3));
        } else if (run == 19) {
            put(0);
            put(1);
            if (emit)
                PutBits(4, 15);
        } else {
            put(2);
            if (emit)
                PutBits(kCBits, static_cast<unsigned>(run - 20));
        }
    }
}

int BitLength(unsigned value)
{
    int bits = 0;
    for (; value; value >>= 1)
        ++bits;
    return bits;
}

void WriteSymbols(unsigned count)
{
    const unsigned char* at = g.work->symbols;
    unsigned flags = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (i % 8 == 0)
            flags = *at++;
        if (flags & (0x80u >> (i % 8))) {
            const int symbol = 256 + *at++;
            PutBits(g.c.length[symbol], g.c.code[symbol]);
            const unsigned distance = (static_cast<unsigned>(at[0]) << 8) | at[1];
            at += 2;
            const int bits = BitLength(distance);
            PutBits(g.p.length[bits], g.p.code[bits]);
            if (bits > 1)
                PutBits(bits - 1, distance);
        } else {
            const int symbol = *at++;
            PutBits(g.c.length[symbol], g.c.code[symbol]);
        }
    }
}

void SendBlock()
{
    unsigned count = 0;
    for (int i = 0; i < kNC; ++i)
        count += g.c.freq[i];
    const int onlyC = MakeCode(kNC, g.c);
    PutBits(16, count);
    if (onlyC < 0) {
        std::fill(g.t.freq, g.t.freq + kNT, 0);
        WalkCLengths(false);
        const int onlyT = MakeCode(kNT, g.t);
        if (onlyT < 0) {
            WritePtLength(kNT, kTBits, 3, g.t);
        } else {
            PutBits(kTBits, 0);
            PutBits(kTBits, static_cast<unsigned>(onlyT));
        }
        PutBits(kCBits, static_cast<unsigned>(Used(g.c, kNC)));
        WalkCLengths(true);
    } else {
        PutBits(kTBits, 0);
        PutBits(kTBits, 0);
        PutBits(kCBits, 0);
        PutBits(kCBits, static_cast<unsigned>(onlyC));
    }
    const int onlyP = MakeCode(kNP, g.p);
    if (onlyP < 0) {
        WritePtLength(kNP, kPBits, -1, g.p);
    } else {
        PutBits(kPBits, 0);
        PutBits(kPBits, static_cast<unsigned>(onlyP));
    }
    WriteSymbols(count);
}

void ResetBlock()
{
    std::fill(g.c.freq, g.c.freq + kNC, 0);
    std::fill(g.p.freq, g.p.freq + kNP, 0);
    g.symbolBytes = 0;
    g.flagMask = 0;
}

// A literal (symbol below 256) or a match (length symbol and stored distance).
void Emit(int symbol, unsigned distance)
{
    if (g.flagMask == 0) {
        if (g.symbolBytes >= kBlockLimit) {
            if (!g.failed)
                SendBlock();
            ResetBlock();
        }
        g.flagAt = g.symbolBytes++;
        g.work->symbols[g.flagAt] = 0;
        g.flagMask = 0x80;
    }
    unsigned char* const symbols = g.work->symbols;
    if (symbol < 256) {
        symbols[g.symbolBytes++] = static_cast<unsigned char>(symbol);
    } else {
        symbols[g.flagAt] |= static_cast<unsigned char>(g.flagMask);
        symbols[g.symbolBytes++] = static_cast<unsigned char>(symbol - 256);
        symbols[g.symbolBytes++] = static_cast<unsigned char>(distance >> 8);
        symbols[g.symbolBytes++] = static_cast<unsigned char>(distance);
        ++g.p.freq[BitLength(distance)];
    }
    ++g.c.freq[symbol];
    g.flagMask >>= 1;
}

// ---- input and matches ----------------------------------------------------------------------

// Keeps a window behind the position and the longest match ahead of it in the text buffer.
void EnsureLookahead()
{
    if (g.atEnd || g.base + g.filled - g.pos >= kMaxMatch)
        return;
    if (g.pos - g.base >= 2 * kWindow) {
        std::memmove(g.work->text, g.work->text + kWindow, g.filled - kWindow);
        g.base += kWindow;
        g.filled -= kWindow;
    }
    while (!g.atEnd && g.filled < kTextSize) {
        const int want = static_cast<int>(std::min(kReadPiece, kTextSize - g.filled));
        const int got = g.read(g.work->text + g.filled, want);
        if (got <= 0)
            g.atEnd = true;
        else
            g.filled += static_cast<unsigned>(std::min(got, want));
    }
}

unsigned Ahead()
{
    return g.base + g.filled - g.pos;
}

unsigned Hash(const unsigned char* at)
{
    return ((static_cast<unsigned>(at[0]) << 10) ^ (static_cast<unsigned>(at[1]) << 5) ^ at[2]) &
           (kHashSize - 1);
}

// Eight bytes at a time; the buffer holds at least `longest` bytes from both.
unsigned CommonLength(const unsigned char* a, const unsigned char* b, unsigned longest)
{
    unsigned length = 0;
    while (length + 8 <= longest) {
        unsigned long long x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y)
            return length + static_cast<unsigned>(__builtin_ctzll(x ^ y) / 8);
        length += 8;
    }
    while (length < longest && a[length] == b[length])
        ++length;
    return length;
}

struct Match {
    unsigned length = 0;
    unsigned distance = 0;
};

// The longest earlier match at the position (with search), then the position joins its chain.
Match FindAndInsert(bool search)
{
    EnsureLookahead();
    Match best;
    const unsigned ahead = Ahead();
    if (ahead < kMinMatch)
        return best;
    const unsigned char* const at = g.work->text + (g.pos - g.base);
    const unsigned hash = Hash(at);
    if (search) {
        const unsigned longest = std::min(kMaxMatch, ahead);
        const unsigned history = std::min(kWindow, g.pos - g.base);
        unsigned candidate = g.work->head[hash];
        for (int tries = kMaxChain; tries > 0; --tries) {
            const unsigned distance = g.pos - candidate;
            if (distance == 0 || distance > history)
                break;
            const unsigned char* const from = at - distance;
            if (from[best.length] == at[best.length] && from[0] == at[0]) {
                const unsigned length = CommonLength(from, at, longest);
                if (length > best.length) {
                    best.length = length;
                    best.distance = distance;
                    if (length >= std::min(longest, kGoodMatch))
                        break;
                }
            }
            candidate = g.work->prev[candidate & (kWindow - 1)];
        }
        if (best.length < kMinMatch)
            best = Match();
    }
    g.work->prev[g.pos & (kWindow - 1)] = g.work->head[hash];
    g.work->head[hash] = g.pos;
    return best;
}

// Each byte is decided one position late: the previous position's match is taken unless the
// match here is longer.
void Compress()
{
    EnsureLookahead();
    Match current = FindAndInsert(true);
    while (Ahead() > 0 && !g.failed) {
        const Match last = current;
        ++g.pos;
        current = FindAndInsert(true);
        if (current.length > last.length || last.length < kMinMatch) {
            Emit(g.work->text[g.pos - 1 - g.base], 0);
            continue;
        }
        Emit(static_cast<int>(last.length + 256 - kMinMatch), last.distance - 1);
        for (unsigned left = last.length - 1; left > 0; --left) {
            ++g.pos;
            current = FindAndInsert(left == 1);
        }
    }
}

class ProcessLock
{
public:
    ProcessLock() { ::AcquireSRWLockExclusive(&g_lock); }
    ~ProcessLock() { ::ReleaseSRWLockExclusive(&g_lock); }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;
};

} // namespace

int LzhEncode(LzhReadFunction read, LzhWriteFunction write, LzhAllocFunction allocate,
              LzhFreeFunction release)
{
    ProcessLock lock;
    Work* const work = allocate ? static_cast<Work*>(allocate(sizeof(Work))) : nullptr;
    if (!work)
        return 1;
    g = State();
    g.read = read;
    g.write = write;
    g.work = work;
    std::fill(work->head, work->head + kHashSize, 0u);
    ResetBlock();

    Compress();
    // A block without symbols is never read by a decoder: the stream ends with the last symbol.
    if (!g.failed && g.symbolBytes > 0)
        SendBlock();
    PutBits(7, 0);   // completes the last byte; the bits beyond it are not written
    FlushOutput();

    release(work);
    g.work = nullptr;
    return 0;
}
