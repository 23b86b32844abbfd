#pragma once
// Reference-counted, copy-on-write UTF-16 string of the OS-abstraction library. Buffers of up to
// 512 characters come from fixed-block pools, one group per size class, shared by all threads.
#include <windows.h>
#include <cstdarg>
#include <type_traits>

namespace KvOSAL {

// Stands in front of the characters, in the same block.
struct KvStringData
{
    LONG nRefs;         // owners; negative: never shared (the shared empty string has -1)
    int  nDataLength;   // characters, terminator excluded
    int  nAllocLength;  // capacity, terminator excluded; 64, 128, 256 and 512 name a pool

    wchar_t* data() { return reinterpret_cast<wchar_t*>(this + 1); }
};
static_assert(sizeof(KvStringData) == 12, "the characters follow a 12-byte header");

// The shared empty string: never freed, and never shared by count (refs stays -1). It is the
// only buffer with a negative count, so "negative" and "the empty string" are the same test.
struct KvStringNil
{
    KvStringData header;
    wchar_t      chars[2];
};
extern KvStringNil g_kvStringNil;

// C++ does not order globals across files, yet a global string may be built in any of them.
// Every file that can see KvString gets one of these counters ahead of its own globals: the first
// one to be constructed builds the pools and the last one destroyed frees them, so the pools
// exist before any global string is built and outlive all of them.
class KvStringPoolsInit
{
public:
    KvStringPoolsInit();
    ~KvStringPoolsInit();
    KvStringPoolsInit(const KvStringPoolsInit&) = delete;
    KvStringPoolsInit& operator=(const KvStringPoolsInit&) = delete;
};
static const KvStringPoolsInit s_kvStringPoolsInit;

class KvString
{
public:
    // Construction and assignment
    KvString() noexcept : m_pchData(g_kvStringNil.header.data()) {}
    KvString(const KvString& src) noexcept : m_pchData(src.m_pchData)
    {
        if (GetData() != &g_kvStringNil.header)
            ::InterlockedIncrement(&GetData()->nRefs);
    }
    KvString(KvString&& src) noexcept;
    // NULL gives the empty string; a value below 0x10000 is a string resource id.
    KvString(const wchar_t* psz);
    KvString(const wchar_t* pch, int nLength);
    ~KvString() { ReleaseData(GetData()); }

    KvString& operator=(const KvString& src);
    KvString& operator=(KvString&& src) noexcept;
    KvString& operator=(const wchar_t* psz);

    void Empty();

    // Queries
    int  GetLength() const { return GetData()->nDataLength; }
    bool IsEmpty() const { return GetData()->nDataLength == 0; }
    operator const wchar_t*() const { return m_pchData; }

    int     CountChars() const;
    wchar_t GetAt(int nIndex) const;
    int     CompareNoCase(const wchar_t* psz) const;
    int     Find(const wchar_t* pszSub, int nStart = 0) const;
    int     ReverseFind(wchar_t ch) const;
    int     FindOneOf(const wchar_t* pszSet) const;
    int     ReverseFindOneOf(const wchar_t* pszSet) const;

    KvString Mid(int nFirst, int nCount) const;
    KvString Mid(int nFirst) const;
    KvString Left(int nCount) const;
    KvString Right(int nCount) const;

    friend KvString operator+(const KvString& a, const KvString& b);
    friend KvString operator+(const KvString& a, const wchar_t* b);
    friend KvString operator+(const wchar_t* a, const KvString& b);

    // Changes
    KvString& operator+=(const wchar_t* psz);
    KvString& operator+=(const KvString& src);
    int  Insert(int nIndex, const wchar_t* psz);   // returns the new length
    void TrimRight(const wchar_t* pszSet);
    void TrimRight();                              // white space
    void MakeReverse();

    wchar_t* GetBuffer(int nMinBufLength);
    void     ReleaseBuffer(int nNewLength = -1);
    wchar_t* GetBufferSetLength(int nNewLength);

    BOOL LoadString(UINT nID);                     // TRUE when a non-empty string was loaded
    // printf-style with Microsoft's format semantics; KvString arguments pass as their characters.
    template <typename... Args>
    void Format(const wchar_t* pszFormat, const Args&... args) { FormatArgs(pszFormat, FormatArg(args)...); }
    void FormatV(const wchar_t* pszFormat, va_list args);

protected:
    KvStringData* GetData() const { return reinterpret_cast<KvStringData*>(m_pchData) - 1; }

    void AllocBuffer(int nLen);
    void AssignCopy(int nLen, const wchar_t* psz);
    void ConcatInPlace(int nLen, const wchar_t* psz);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int nLen);
    void Release();
    static void ReleaseData(KvStringData* pData)
    {
        if (pData != &g_kvStringNil.header && ::InterlockedDecrement(&pData->nRefs) <= 0)
            FreeData(pData);
    }
    static void FreeData(KvStringData* pData);

private:
    // Room for at least nCapacity characters; the length is nLen.
    static KvStringData* NewData(int nLen, int nCapacity = 0);
    static KvString Concat(const wchar_t* a, int na, const wchar_t* b, int nb);
    bool Owns(const wchar_t* p) const;
    void Truncate(int nLen);   // nLen no more than the length

    static const wchar_t* FormatArg(const KvString& s) noexcept { return s.m_pchData; }
    template <typename T, typename = std::enable_if_t<!std::is_base_of<KvString, T>::value>>
    static const T& FormatArg(const T& value) noexcept
    {
        // A class object would reach the formatter as garbage: pass its characters instead.
        static_assert(!std::is_class<T>::value, "pass text to Format as const wchar_t*");
        return value;
    }
    void FormatArgs(const wchar_t* pszFormat, ...);

    wchar_t* m_pchData;
};

} // namespace KvOSAL
