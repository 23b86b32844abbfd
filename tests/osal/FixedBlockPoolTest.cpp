/*
 * Checks a pool that cuts equal blocks out of larger chunks, judging it by the addresses it
 * returns and by the contents of the blocks. The constructor takes the block size in bytes and the
 * number of blocks per chunk. The single-threaded tests fix the order in which blocks come out:
 * fresh ones by rising address, freed ones last in, first out. The threaded test fills and
 * verifies blocks under contention, then draws on the same pool again.
 */
#include <gtest/gtest.h>

#include "osal/FixedBlockPool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using KvOSAL::FixedBlockPool;

namespace {

std::uintptr_t Address(void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(FixedBlockPool, FirstChunkHandsOutBlocksInAddressOrder)
{
    for (UINT blockSize : {144u, 272u, 528u, 1040u}) {
        FixedBlockPool pool(blockSize, 64);
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i)
            blocks.push_back(pool.Alloc());
        for (size_t i = 1; i < blocks.size(); ++i)
            EXPECT_EQ(Address(blocks[0]) + i * blockSize, Address(blocks[i])) << blockSize << " block " << i;
        EXPECT_EQ(0u, Address(blocks[0]) % 8) << blockSize;

        // The 65th block comes from a new chunk, outside the first one.
        void* next = pool.Alloc();
        EXPECT_TRUE(Address(next) < Address(blocks[0]) || Address(next) >= Address(blocks[63]) + blockSize);
    }
}

TEST(FixedBlockPool, FreedBlockIsHandedOutNextAndNullIsIgnored)
{
    FixedBlockPool pool(144, 4);
    EXPECT_EQ(nullptr, pool.AllocFree());   // no chunk yet, and none is made
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Free(nullptr);
    pool.Free(a);
    pool.Free(b);
    // b was freed after a, so it comes back first. Once a is taken too, AllocFree goes on with the
    // chunk's third block, at a + 288.
    EXPECT_EQ(b, pool.Alloc());
    EXPECT_EQ(a, pool.AllocFree());
    EXPECT_EQ(Address(a) + 2 * 144, Address(pool.AllocFree()));
}

TEST(FixedBlockPool, FreeAllStartsOver)
{
    FixedBlockPool pool(272, 2);
    EXPECT_FALSE(pool.HasChunks());
    // Five blocks at two per chunk need three chunks, so FreeAll has several to release.
    for (int i = 0; i < 5; ++i)
        pool.Alloc();
    EXPECT_TRUE(pool.HasChunks());
    pool.FreeAll();
    EXPECT_FALSE(pool.HasChunks());
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(Address(a) + 272, Address(b));
}

TEST(FixedBlockPool, ThreadsNeverShareABlock)
{
    FixedBlockPool pool(144, 64);
    const int kThreads = 8, kRounds = 2000, kHeld = 16;
    std::vector<std::thread> threads;
    // One slot per thread, so counting needs no lock; the slots are read after the joins.
    std::vector<int> faults(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            unsigned char* held[kHeld];
            for (int round = 0; round < kRounds; ++round) {
                for (auto& p : held) {
                    p = static_cast<unsigned char*>(pool.Alloc());
                    // The values 1 to 8 differ by thread, so a block held by two threads at once
                    // shows foreign bytes.
                    std::memset(p, t + 1, 144);
                }
                for (auto* p : held) {
                    for (int i = 0; i < 144; ++i)
                        if (p[i] != t + 1)
                            ++faults[t];
                    pool.Free(p);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, faults[t]) << "thread " << t;

    // The free list came through intact: no block is handed out twice.
    std::set<void*> distinct;
    for (int i = 0; i < kThreads * kHeld; ++i)
        distinct.insert(pool.Alloc());
    EXPECT_EQ(size_t(kThreads * kHeld), distinct.size());
}

} // namespace
