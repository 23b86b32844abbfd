#include "osal/FixedBlockPool.h"

#include "classlib/CMemoryException.h"

#include <cstdlib>

namespace KvOSAL {

namespace {

// The lock guards two pointer moves; spinning a little beats sleeping in the kernel.
const DWORD kPoolSpinCount = 4000;

class PoolLock
{
public:
    explicit PoolLock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~PoolLock() { ::LeaveCriticalSection(&m_cs); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
private:
    CRITICAL_SECTION& m_cs;
};

} // namespace

Plex* Plex::Create(Plex*& pHead, UINT nMax, UINT cbElement)
{
    const size_t bytes = sizeof(Plex) + static_cast<size_t>(nMax) * cbElement;
    Plex* p = static_cast<Plex*>(std::malloc(bytes));
    if (!p)
        return nullptr;
    p->pNext = pHead;
    pHead = p;
    return p;
}

void Plex::FreeDataChain()
{
    Plex* p = this;
    while (p) {
        Plex* pNext = p->pNext;
        std::free(p);
        p = pNext;
    }
}

FixedBlockPool::FixedBlockPool(UINT nBlockSize, UINT nBlocksPerChunk)
    : m_nBlockSize(nBlockSize < sizeof(FreeNode) ? UINT(sizeof(FreeNode)) : nBlockSize),
      m_nBlocksPerChunk(nBlocksPerChunk ? nBlocksPerChunk : 1)
{
    ::InitializeCriticalSectionAndSpinCount(&m_lock, kPoolSpinCount);
}

FixedBlockPool::~FixedBlockPool()
{
    FreeAll();
    ::DeleteCriticalSection(&m_lock);
}

void* FixedBlockPool::Alloc()
{
    FreeNode* pBlock;
    {
        PoolLock lock(m_lock);
        if (!m_pFreeList) {
            Plex* pChunk = Plex::Create(m_pChunks, m_nBlocksPerChunk, m_nBlockSize);
            if (pChunk) {
                // Last block pushed first, so the lowest address is handed out first.
                BYTE* pFirst = static_cast<BYTE*>(pChunk->data());
                for (UINT i = m_nBlocksPerChunk; i-- > 0;) {
                    FreeNode* pNode = reinterpret_cast<FreeNode*>(pFirst + static_cast<size_t>(i) * m_nBlockSize);
                    pNode->pNext = m_pFreeList;
                    m_pFreeList = pNode;
                }
            }
        }
        pBlock = m_pFreeList;
        if (pBlock)
            m_pFreeList = pBlock->pNext;
    }
    if (!pBlock)
        AfxThrowMemoryException();   // the lock is already left
    return pBlock;
}

void* FixedBlockPool::AllocFree()
{
    PoolLock lock(m_lock);
    FreeNode* pBlock = m_pFreeList;
    if (pBlock)
        m_pFreeList = pBlock->pNext;
    return pBlock;
}

bool FixedBlockPool::HasChunks()
{
    PoolLock lock(m_lock);
    return m_pChunks != nullptr;
}

void FixedBlockPool::Free(void* p)
{
    if (!p)
        return;
    FreeNode* pNode = static_cast<FreeNode*>(p);
    PoolLock lock(m_lock);
    pNode->pNext = m_pFreeList;
    m_pFreeList = pNode;
}

void FixedBlockPool::FreeAll()
{
    PoolLock lock(m_lock);
    if (m_pChunks)
        m_pChunks->FreeDataChain();
    m_pChunks = nullptr;
    m_pFreeList = nullptr;
}

} // namespace KvOSAL
