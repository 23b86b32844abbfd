#pragma once
// Thread-safe allocator of equal-sized blocks carved from heap chunks. Blocks go back to the
// free list only; the chunks are released all at once by FreeAll.
#include <windows.h>
#include <cstddef>

namespace KvOSAL {

// One heap chunk: a link to the next chunk, then the blocks.
struct Plex
{
    Plex* pNext;

    void* data() { return this + 1; }

    // Allocates a chunk of nMax elements of cbElement bytes and links it at the head of the list.
    // Returns NULL when the heap is exhausted.
    static Plex* Create(Plex*& pHead, UINT nMax, UINT cbElement);
    // Frees this chunk and every chunk linked after it.
    void FreeDataChain();
};
static_assert(sizeof(Plex) % 8 == 0, "blocks after the link must stay aligned");

// Cache-line aligned so that the four string pools never share a line between their locks.
class alignas(64) FixedBlockPool
{
public:
    FixedBlockPool(UINT nBlockSize, UINT nBlocksPerChunk);
    ~FixedBlockPool();

    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    // One block; throws the class library's memory exception when the heap is exhausted.
    void* Alloc();
    // A block from the free list, or NULL when it is empty (no new chunk is made).
    void* AllocFree();
    // Whether any chunk was made since construction or the last FreeAll.
    bool HasChunks();
    // Gives a block back to the free list; NULL is ignored.
    void Free(void* p);
    // Frees every chunk: all blocks handed out become invalid.
    void FreeAll();

    UINT BlockSize() const { return m_nBlockSize; }
    UINT BlocksPerChunk() const { return m_nBlocksPerChunk; }

private:
    struct FreeNode { FreeNode* pNext; };

    UINT             m_nBlockSize;
    UINT             m_nBlocksPerChunk;
    Plex*            m_pChunks = nullptr;     // newest first
    FreeNode*        m_pFreeList = nullptr;
    CRITICAL_SECTION m_lock;
};

} // namespace KvOSAL
