// The ring's compressed dump: header, one block per part, and the writer's refusals. The blocks'
// streams are read back by lhasa and 7-Zip through tools/check-lzh-streams.sh ("dump-*" cases).
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/basic_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Stands in for the file a dump is written to. With refuseAt at -1 no call is refused, because
// calls counts up from 0.
struct Sink {
    Bytes bytes;
    int calls = 0;
    int refuseAt = -1;   // the call (from 0) that is refused
};

// A refused call is counted but stores nothing, so calls shows whether the ring went on writing
// after the refusal.
BOOL Collect(const void* data, DWORD length, void* context)
{
    Sink& sink = *static_cast<Sink*>(context);
    if (sink.calls++ == sink.refuseAt)
        return FALSE;
    const auto* raw = static_cast<const unsigned char*>(data);
    sink.bytes.insert(sink.bytes.end(), raw, raw + length);
    return TRUE;
}

// The top byte is widened to DWORD before the shift, since a value of 0x80 or more shifted by 24
// does not fit a signed int.
DWORD LE32(const Bytes& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

// Unpacked lengths of the blocks after the header; checks each block's magic and extent.
std::vector<DWORD> Blocks(const Bytes& dump)
{
    std::vector<DWORD> unpacked;
    size_t at = C_BasicLog_LogOut_RingBuffer::kLgzHeaderBytes;
    while (at < dump.size()) {
        EXPECT_GE(dump.size() - at, 12u);
        EXPECT_EQ(LE32(dump, at), C_BasicLog_LogOut_RingBuffer::kLgzBlockMagic);
        // A block starts with 12 bytes: magic, packed length and unpacked length, 4 bytes each.
        // The packed length leads to the next block.
        const DWORD packed = LE32(dump, at + 4);
        unpacked.push_back(LE32(dump, at + 8));
        at += 12 + packed;
    }
    // Landing exactly on the end shows that the last packed length is right and that nothing
    // follows it.
    EXPECT_EQ(at, dump.size());
    return unpacked;
}

// The count includes the CR LF that Write adds, so it must be at least 2; a smaller one would wrap
// around in the subtraction.
void WriteLine(C_BasicLog_LogOut_RingBuffer& ring, size_t units)
{
    ring.Write(LOG_EMERG, std::wstring(units - 2, L'x').c_str());   // CR LF follow
}

} // namespace

TEST(RingExport, TheHeaderIsTheMarkedTitleInUtf16)
{
    C_BasicLog_LogOut_RingBuffer ring(100);
    Sink sink;
    EXPECT_TRUE(ring.SaveCompressed(Collect, &sink));
    ASSERT_EQ(sink.bytes.size(), 32u);   // an empty ring: the header only
    // The title has 15 characters, so the sixteenth unit of the header is a zero. Each unit is
    // stored low byte first.
    const std::wstring title = L"KorvaZelLogV1\r\n";
    for (size_t i = 0; i < 16; ++i) {
        const wchar_t expected = i < title.size() ? title[i] : L'\0';
        EXPECT_EQ(sink.bytes[2 * i], expected & 0xFF) << i;
        EXPECT_EQ(sink.bytes[2 * i + 1], expected >> 8) << i;
    }
}

TEST(RingExport, AnUnwrappedRingGivesOneBlock)
{
    C_BasicLog_LogOut_RingBuffer ring(4096);
    WriteLine(ring, 1000);
    Sink sink;
    EXPECT_TRUE(ring.SaveCompressed(Collect, &sink));
    EXPECT_EQ(Blocks(sink.bytes), std::vector<DWORD>{2000});
    EXPECT_LT(sink.bytes.size(), 32u + 12 + 200);   // a run compresses well
}

TEST(RingExport, AWrappedRingGivesTwoBlocksOfItsParts)
{
    C_BasicLog_LogOut_RingBuffer ring(1000);
    // Seven lines of 300 units are 2100 in a ring of 1000, which leaves the write position at 100.
    // The older part is then 900 units or 1800 bytes, the newer one 100 units or 200 bytes.
    for (int i = 0; i < 7; ++i)
        WriteLine(ring, 300);
    ASSERT_TRUE(ring.HasWrapped());
    Sink sink;
    EXPECT_TRUE(ring.SaveCompressed(Collect, &sink));
    const DWORD older = (1000 - ring.GetWritePos()) * 2, newer = ring.GetWritePos() * 2;
    EXPECT_EQ(Blocks(sink.bytes), (std::vector<DWORD>{older, newer}));
}

TEST(RingExport, AWriterThatRefusesEndsTheDumpWithFailure)
{
    C_BasicLog_LogOut_RingBuffer ring(1000);
    for (int i = 0; i < 7; ++i)
        WriteLine(ring, 300);
    // A wrapped ring is needed here: with its two blocks a full dump makes five calls, and each of
    // them is refused once.
    for (int refused = 0; refused < 5; ++refused) {   // header, then each block's header and data
        Sink sink;
        sink.refuseAt = refused;
        EXPECT_FALSE(ring.SaveCompressed(Collect, &sink)) << refused;
        EXPECT_EQ(sink.calls, refused + 1) << "nothing is written after a refusal";
    }
}

TEST(RingExport, TheCopyHoldsThePartsInOrder)
{
    C_BasicLog_LogOut_RingBuffer ring(10);
    ring.Write(LOG_EMERG, L"abcdefgh");   // exactly full
    ring.Write(LOG_EMERG, L"ij");         // write position 4
    std::wstring joined;
    int parts = 0;
    // The lambda captures nothing so that it converts to the plain callback pointer; its state
    // travels through the context argument. Only the joined text is checked, so the copy's
    // division into parts is left open.
    EXPECT_TRUE(ring.EnumerateCopy([](const wchar_t* part, DWORD bytes, void* context) -> BOOL {
        static_cast<std::wstring*>(context)->append(part, bytes / sizeof(wchar_t));
        return TRUE;
    }, &joined));
    // "ij" and its CR LF replaced "abcd", so the ring itself still holds two parts, "efgh" with
    // its line end and then the new line.
    ring.Enumerate([](const wchar_t*, DWORD, void* context) -> BOOL {
        ++*static_cast<int*>(context);
        return TRUE;
    }, &parts);
    EXPECT_EQ(joined, std::wstring(L"efgh\r\nij\r\n"));
    EXPECT_EQ(parts, 2);
}
