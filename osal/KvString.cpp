#include "osal/KvString.h"

#include "classlib/CMemoryException.h"
#include "classlib/Format.h"
#include "classlib/ModuleState.h"
#include "osal/FixedBlockPool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <utility>

namespace KvOSAL {

// Constant-initialised: valid before any global constructor runs.
KvStringNil g_kvStringNil = { { -1, 0, 0 }, { 0, 0 } };

namespace {

inline wchar_t* EmptyChars() { return g_kvStringNil.header.data(); }
inline KvStringData* EmptyData() { return &g_kvStringNil.header; }

// Size classes: capacity in characters and the block that holds header, characters and terminator.
const int  kClassCount = 4;
const int  kClassCapacity[kClassCount] = { 64, 128, 256, 512 };
const UINT kClassBlockBytes[kClassCount] = { 144, 272, 528, 1040 };
const UINT kBlocksPerChunk = 64;

constexpr UINT BlockBytesFor(int capacity)
{
    return UINT((sizeof(KvStringData) + (capacity + 1) * sizeof(wchar_t) + 7) / 8 * 8);
}
static_assert(BlockBytesFor(64) == 144 && BlockBytesFor(128) == 272 &&
              BlockBytesFor(256) == 528 && BlockBytesFor(512) == 1040, "block sizes of the pools");

int ClassOfLength(int nLen)
{
    for (int i = 0; i < kClassCount; ++i)
        if (nLen <= kClassCapacity[i])
            return i;
    return -1;
}

int ClassOfCapacity(int nCapacity)
{
    for (int i = 0; i < kClassCount; ++i)
        if (nCapacity == kClassCapacity[i])
            return i;
    return -1;
}

// Each size class is served by a group of stripes, each a pool with its own lock; a thread takes
// and returns blocks through the stripe its id picks, so threads rarely wait for one another.
// An empty stripe borrows from the others before it grows, so blocks freed on one thread are
// reused by another instead of piling up.
const int kStripeCount = 16;

// The pools live in static storage, built by the first KvStringPoolsInit and destroyed by the
// last. Plain static data needs no constructor, so it is valid before any global is built.
enum class PoolState { NotBuilt, Built, TornDown };
PoolState g_poolState = PoolState::NotBuilt;
int g_poolUsers = 0;
alignas(FixedBlockPool) unsigned char g_poolStorage[kClassCount][kStripeCount][sizeof(FixedBlockPool)];

FixedBlockPool& Pool(int cls, int stripe)
{
    return *std::launder(reinterpret_cast<FixedBlockPool*>(g_poolStorage[cls][stripe]));
}

int HomeStripe()
{
    // Thread ids are multiples of four.
    return static_cast<int>((::GetCurrentThreadId() >> 2) & (kStripeCount - 1));
}

void BuildPools()
{
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int stripe = 0; stripe < kStripeCount; ++stripe)
            new (g_poolStorage[cls][stripe]) FixedBlockPool(kClassBlockBytes[cls], kBlocksPerChunk);
    g_poolState = PoolState::Built;
}

void TearDownPools()
{
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int stripe = 0; stripe < kStripeCount; ++stripe)
            Pool(cls, stripe).~FixedBlockPool();
    g_poolState = PoolState::TornDown;
}

void* AllocClassBlock(int cls)
{
    // Code run from another file's global constructor may come before any counter was built.
    if (g_poolState == PoolState::NotBuilt)
        BuildPools();
    if (g_poolState == PoolState::Built) {
        FixedBlockPool& home = Pool(cls, HomeStripe());
        if (void* p = home.AllocFree())
            return p;
        // A stripe's first chunk is its own: blocks of threads on different stripes then never
        // share a cache line. Beyond it, free blocks anywhere are used before the stripe grows.
        if (home.HasChunks()) {
            const int first = HomeStripe();
            for (int i = 1; i < kStripeCount; ++i)
                if (void* p = Pool(cls, (first + i) & (kStripeCount - 1)).AllocFree())
                    return p;
        }
        return home.Alloc();
    }
    // A straggler after unload began: the chunks are gone, so take the block from the heap.
    void* p = std::malloc(kClassBlockBytes[cls]);
    if (!p)
        AfxThrowMemoryException();
    return p;
}

void FreeClassBlock(int cls, void* p)
{
    if (g_poolState == PoolState::Built)
        Pool(cls, HomeStripe()).Free(p);
    // Once torn down, every chunk is already freed; a straggling heap block is left to the exit.
}

int SafeLength(const wchar_t* psz)
{
    if (!psz)
        return 0;
    const size_t n = wcslen(psz);
    if (n > static_cast<size_t>(INT_MAX))
        AfxThrowMemoryException();
    return static_cast<int>(n);
}

// Appends beyond the pools' sizes grow by half again, so that a string built a character at a
// time is copied a logarithmic number of times. A heap capacity never equals a pool's size.
int GrownCapacity(int nOldLen, int nNewLen)
{
    if (nNewLen <= kClassCapacity[kClassCount - 1])
        return nNewLen;
    const int nGrown = nOldLen + std::min(nOldLen / 2, INT_MAX - nOldLen);
    return std::max(nNewLen, nGrown);
}

int CheckedSum(int a, int b)
{
    if (b > INT_MAX - a)
        AfxThrowMemoryException();
    return a + b;
}

} // namespace

// ---- pools' lifetime -------------------------------------------------------------------------

KvStringPoolsInit::KvStringPoolsInit()
{
    if (g_poolUsers++ == 0 && g_poolState == PoolState::NotBuilt)
        BuildPools();
}

KvStringPoolsInit::~KvStringPoolsInit()
{
    if (--g_poolUsers == 0 && g_poolState == PoolState::Built)
        TearDownPools();
}

// ---- buffer management -----------------------------------------------------------------------

KvStringData* KvString::NewData(int nLen, int nCapacity)
{
    nCapacity = std::max(nLen, nCapacity);
    const int cls = ClassOfLength(nCapacity);
    KvStringData* pData;
    if (cls >= 0) {
        pData = static_cast<KvStringData*>(AllocClassBlock(cls));
        pData->nAllocLength = kClassCapacity[cls];
    } else {
        const size_t bytes = sizeof(KvStringData) + (static_cast<size_t>(nCapacity) + 1) * sizeof(wchar_t);
        pData = static_cast<KvStringData*>(std::malloc(bytes));
        if (!pData)
            AfxThrowMemoryException();
        pData->nAllocLength = nCapacity;
    }
    pData->nRefs = 1;
    pData->nDataLength = nLen;
    pData->data()[nLen] = L'\0';
    return pData;
}

void KvString::AllocBuffer(int nLen)
{
    m_pchData = nLen > 0 ? NewData(nLen)->data() : EmptyChars();
}

void KvString::FreeData(KvStringData* pData)
{
    const int cls = ClassOfCapacity(pData->nAllocLength);
    if (cls >= 0)
        FreeClassBlock(cls, pData);
    else
        std::free(pData);
}

void KvString::Release()
{
    ReleaseData(GetData());
    m_pchData = EmptyChars();
}

void KvString::CopyBeforeWrite()
{
    KvStringData* pOld = GetData();
    if (pOld->nRefs > 1) {
        KvStringData* pNew = NewData(pOld->nDataLength);
        std::memcpy(pNew->data(), m_pchData, pOld->nDataLength * sizeof(wchar_t));
        m_pchData = pNew->data();
        ReleaseData(pOld);
    }
}

// The text may be this string's own characters: a new buffer is filled before the old one goes.
void KvString::AssignCopy(int nLen, const wchar_t* psz)
{
    KvStringData* pOld = GetData();
    if (pOld->nRefs > 1 || nLen > pOld->nAllocLength) {
        KvStringData* pNew = NewData(nLen);
        std::memcpy(pNew->data(), psz, nLen * sizeof(wchar_t));
        m_pchData = pNew->data();
        ReleaseData(pOld);
    } else if (pOld != EmptyData()) {
        std::memmove(m_pchData, psz, nLen * sizeof(wchar_t));
        pOld->nDataLength = nLen;
        m_pchData[nLen] = L'\0';
    }
}

void KvString::ConcatInPlace(int nLen, const wchar_t* psz)
{
    if (nLen <= 0)
        return;
    KvStringData* pOld = GetData();
    const int nOldLen = pOld->nDataLength;
    const int nNewLen = CheckedSum(nOldLen, nLen);
    if (pOld->nRefs < 2 && nNewLen <= pOld->nAllocLength) {
        std::memmove(m_pchData + nOldLen, psz, nLen * sizeof(wchar_t));
        pOld->nDataLength = nNewLen;
        m_pchData[nNewLen] = L'\0';
    } else {
        KvStringData* pNew = NewData(nNewLen, GrownCapacity(nOldLen, nNewLen));
        std::memcpy(pNew->data(), m_pchData, nOldLen * sizeof(wchar_t));
        std::memcpy(pNew->data() + nOldLen, psz, nLen * sizeof(wchar_t));
        m_pchData = pNew->data();
        ReleaseData(pOld);
    }
}

bool KvString::Owns(const wchar_t* p) const
{
    const KvStringData* pData = GetData();
    return pData != EmptyData() && p >= m_pchData && p <= m_pchData + pData->nAllocLength;
}

KvString KvString::Concat(const wchar_t* a, int na, const wchar_t* b, int nb)
{
    KvString result;
    const int n = CheckedSum(na, nb);
    if (n > 0) {
        result.AllocBuffer(n);
        std::memcpy(result.m_pchData, a, na * sizeof(wchar_t));
        std::memcpy(result.m_pchData + na, b, nb * sizeof(wchar_t));
    }
    return result;
}

// ---- construction and assignment ---------------------------------------------------------------

KvString::KvString(KvString&& src) noexcept : m_pchData(src.m_pchData)
{
    src.m_pchData = EmptyChars();
}

KvString::KvString(const wchar_t* psz) : m_pchData(EmptyChars())
{
    *this = psz;
}

KvString::KvString(const wchar_t* pch, int nLength) : m_pchData(EmptyChars())
{
    if (pch && nLength > 0)
        AssignCopy(nLength, pch);
}

KvString& KvString::operator=(const KvString& src)
{
    if (m_pchData == src.m_pchData)
        return *this;
    KvStringData* pOld = GetData();
    KvStringData* pSrc = src.GetData();
    if ((pOld->nRefs < 0 && pOld != EmptyData()) || pSrc->nRefs < 0) {
        AssignCopy(pSrc->nDataLength, src.m_pchData);
    } else {
        ::InterlockedIncrement(&pSrc->nRefs);
        m_pchData = src.m_pchData;
        ReleaseData(pOld);
    }
    return *this;
}

KvString& KvString::operator=(KvString&& src) noexcept
{
    if (this != &src)
        std::swap(m_pchData, src.m_pchData);
    return *this;
}

KvString& KvString::operator=(const wchar_t* psz)
{
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    else
        AssignCopy(SafeLength(psz), psz);
    return *this;
}

void KvString::Empty()
{
    KvStringData* pData = GetData();
    if (pData->nDataLength == 0)
        return;
    if (pData->nRefs >= 0)
        Release();
    else
        AssignCopy(0, L"");
}

// ---- queries ---------------------------------------------------------------------------------

int KvString::CountChars() const
{
    return static_cast<int>(wcsnlen(m_pchData, GetData()->nDataLength));
}

wchar_t KvString::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetLength() ? m_pchData[nIndex] : L'\0';
}

int KvString::CompareNoCase(const wchar_t* psz) const
{
    return _wcsicmp(m_pchData, psz ? psz : L"");
}

int KvString::Find(const wchar_t* pszSub, int nStart) const
{
    if (!pszSub)
        return -1;
    if (nStart < 0)
        nStart = 0;
    if (nStart > GetLength())
        return -1;
    const wchar_t* p = wcsstr(m_pchData + nStart, pszSub);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KvString::ReverseFind(wchar_t ch) const
{
    const wchar_t* p = wcsrchr(m_pchData, ch);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KvString::FindOneOf(const wchar_t* pszSet) const
{
    if (!pszSet)
        return -1;
    const wchar_t* p = wcspbrk(m_pchData, pszSet);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KvString::ReverseFindOneOf(const wchar_t* pszSet) const
{
    if (!pszSet)
        return -1;
    for (int i = GetLength(); i-- > 0;)
        if (m_pchData[i] != L'\0' && wcschr(pszSet, m_pchData[i]))
            return i;
    return -1;
}

KvString KvString::Mid(int nFirst, int nCount) const
{
    const int nLen = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (nFirst > nLen)
        return KvString();
    if (nCount > nLen - nFirst)
        nCount = nLen - nFirst;
    if (nFirst == 0 && nCount == nLen)
        return *this;
    return KvString(m_pchData + nFirst, nCount);
}

KvString KvString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

KvString KvString::Left(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount >= GetLength())
        return *this;
    return KvString(m_pchData, nCount);
}

KvString KvString::Right(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    const int nLen = GetLength();
    if (nCount >= nLen)
        return *this;
    return KvString(m_pchData + nLen - nCount, nCount);
}

KvString operator+(const KvString& a, const KvString& b)
{
    return KvString::Concat(a, a.GetLength(), b, b.GetLength());
}

KvString operator+(const KvString& a, const wchar_t* b)
{
    return KvString::Concat(a, a.GetLength(), b, SafeLength(b));
}

KvString operator+(const wchar_t* a, const KvString& b)
{
    return KvString::Concat(a, SafeLength(a), b, b.GetLength());
}

// ---- changes ---------------------------------------------------------------------------------

KvString& KvString::operator+=(const wchar_t* psz)
{
    ConcatInPlace(SafeLength(psz), psz);
    return *this;
}

KvString& KvString::operator+=(const KvString& src)
{
    ConcatInPlace(src.GetLength(), src.m_pchData);
    return *this;
}

int KvString::Insert(int nIndex, const wchar_t* psz)
{
    const int nInsert = SafeLength(psz);
    const int nOldLen = GetLength();
    if (nInsert == 0)
        return nOldLen;
    if (Owns(psz)) {
        // The text moves with the characters it is inserted among: take it out first.
        const KvString copy(psz, nInsert);
        return Insert(nIndex, copy);
    }
    nIndex = std::clamp(nIndex, 0, nOldLen);
    const int nNewLen = CheckedSum(nOldLen, nInsert);
    KvStringData* pOld = GetData();
    if (pOld->nRefs < 2 && nNewLen <= pOld->nAllocLength) {
        std::memmove(m_pchData + nIndex + nInsert, m_pchData + nIndex,
                     (nOldLen - nIndex + 1) * sizeof(wchar_t));
        std::memcpy(m_pchData + nIndex, psz, nInsert * sizeof(wchar_t));
        pOld->nDataLength = nNewLen;
    } else {
        KvStringData* pNew = NewData(nNewLen);
        wchar_t* pDest = pNew->data();
        std::memcpy(pDest, m_pchData, nIndex * sizeof(wchar_t));
        std::memcpy(pDest + nIndex, psz, nInsert * sizeof(wchar_t));
        std::memcpy(pDest + nIndex + nInsert, m_pchData + nIndex, (nOldLen - nIndex) * sizeof(wchar_t));
        m_pchData = pDest;
        ReleaseData(pOld);
    }
    return nNewLen;
}

void KvString::TrimRight(const wchar_t* pszSet)
{
    if (!pszSet)
        return;
    int nLen = GetLength();
    while (nLen > 0 && m_pchData[nLen - 1] != L'\0' && wcschr(pszSet, m_pchData[nLen - 1]))
        --nLen;
    Truncate(nLen);
}

void KvString::TrimRight()
{
    int nLen = GetLength();
    while (nLen > 0 && iswspace(m_pchData[nLen - 1]))
        --nLen;
    Truncate(nLen);
}

void KvString::Truncate(int nLen)
{
    if (nLen == GetLength())
        return;
    CopyBeforeWrite();
    GetData()->nDataLength = nLen;
    m_pchData[nLen] = L'\0';
}

void KvString::MakeReverse()
{
    if (GetLength() < 2)
        return;
    CopyBeforeWrite();
    std::reverse(m_pchData, m_pchData + GetLength());
}

wchar_t* KvString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        nMinBufLength = 0;
    KvStringData* pOld = GetData();
    if (pOld->nRefs < 2 && nMinBufLength <= pOld->nAllocLength)
        return m_pchData;
    const int nOldLen = pOld->nDataLength;
    KvStringData* pNew = NewData(std::max(nMinBufLength, nOldLen));
    std::memcpy(pNew->data(), m_pchData, (nOldLen + 1) * sizeof(wchar_t));
    pNew->nDataLength = nOldLen;
    m_pchData = pNew->data();
    ReleaseData(pOld);
    return m_pchData;
}

void KvString::ReleaseBuffer(int nNewLength)
{
    CopyBeforeWrite();
    KvStringData* pData = GetData();
    if (pData == EmptyData())
        return;
    // The caller may have left the buffer unterminated: never look past its end.
    if (nNewLength < 0)
        nNewLength = static_cast<int>(wcsnlen(m_pchData, pData->nAllocLength));
    nNewLength = std::min(nNewLength, pData->nAllocLength);
    pData->nDataLength = nNewLength;
    m_pchData[nNewLength] = L'\0';
}

wchar_t* KvString::GetBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = 0;
    GetBuffer(nNewLength);
    KvStringData* pData = GetData();
    if (pData != EmptyData()) {
        pData->nDataLength = nNewLength;
        m_pchData[nNewLength] = L'\0';
    }
    return m_pchData;
}

BOOL KvString::LoadString(UINT nID)
{
    const int kFirstSize = 256;
    wchar_t first[kFirstSize];
    const HINSTANCE hInst = AfxGetResourceHandle();
    if (!hInst) {
        // A NULL module is the host program's own string table, never the module's.
        Empty();
        return FALSE;
    }
    int nLen = ::LoadStringW(hInst, nID, first, kFirstSize);
    if (nLen < 0)
        nLen = 0;
    if (kFirstSize - nLen < 2) {
        // The text may have been cut: grow until at least two characters stay free.
        int nSize = kFirstSize;
        do {
            nSize += 256;
            nLen = ::LoadStringW(hInst, nID, GetBuffer(nSize - 1), nSize);
        } while (nSize - nLen < 2);
        ReleaseBuffer();
        nLen = GetLength();
    } else {
        AssignCopy(nLen, first);
    }
    return nLen > 0;
}

void KvString::FormatArgs(const wchar_t* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

// Sized from the runtime's own count, and formatted into a new buffer: an argument may be this
// string's own characters.
void KvString::FormatV(const wchar_t* pszFormat, va_list args)
{
    const int nLen = KvFormatting::CountV(pszFormat, args);
    KvString result;
    if (nLen > 0) {
        result.AllocBuffer(nLen);
        const int nWritten = KvFormatting::IntoV(result.m_pchData, static_cast<size_t>(nLen) + 1, pszFormat, args);
        result.GetData()->nDataLength = nWritten;
        result.m_pchData[nWritten] = L'\0';
    }
    *this = std::move(result);
}

} // namespace KvOSAL
