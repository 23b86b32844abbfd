#pragma once
// A fixed-size circular store of the most recent log text; each kept line ends with CR LF.
#include "logging/C_BasicLog_LogOut.h"

// Receives one part of the stored text: its first code unit and its length in bytes.
// FALSE stops the enumeration.
using BasicLog_RingEnumProc = BOOL (*)(const wchar_t* part, DWORD bytes, void* context);
// Writer of an export: FALSE ends the export.
using BasicLog_ExportWriter = BOOL (*)(const void* data, DWORD bytes, void* context);

class C_BasicLog_LogOut_RingBuffer : public C_BasicLog_LogOut
{
public:
    static constexpr DWORD kDefaultCapacity = 1048576;

    explicit C_BasicLog_LogOut_RingBuffer(DWORD capacity = kDefaultCapacity);
    ~C_BasicLog_LogOut_RingBuffer() override;

    C_BasicLog_LogOut_RingBuffer(const C_BasicLog_LogOut_RingBuffer&) = delete;
    C_BasicLog_LogOut_RingBuffer& operator=(const C_BasicLog_LogOut_RingBuffer&) = delete;

    BOOL IsDisabled() override { return FALSE; }
    void Write(int level, LPCWSTR line) override;
    DWORD GetMaxDepth() override { return 255; }
    int GetLevel() override { return m_nLevel; }
    void SetLevel(int level) override { m_nLevel = level; }
    UINT GetPrefixFlags() override { return 0xF; }

    // Oldest text first, as at most two parts. Takes no lock: call it from the writing thread.
    void Enumerate(BasicLog_RingEnumProc callback, void* context) const;
    // The same from a copy taken under the ring's lock, so that lines written meanwhile on other
    // threads cannot change a part while it is read. FALSE when no copy could be made or the
    // callback stopped the enumeration.
    BOOL EnumerateCopy(BasicLog_RingEnumProc callback, void* context);

    // The compressed dump (".lgz"): its 32-byte header, then one block per part (magic, packed
    // and unpacked length, one LH5 stream), from a copy of the ring. FALSE when the writer
    // refused or a part could not be compressed: the dump is then incomplete.
    static constexpr DWORD kLgzBlockMagic = 0x3749FA81;
    static constexpr DWORD kLgzHeaderBytes = 32;
    BOOL SaveCompressed(BasicLog_ExportWriter writer, void* context);

    // New capacity, only while the ring has not wrapped, and never below what it holds; the
    // stored text stays at the start. FALSE when ignored. Throws on a failed allocation.
    BOOL Resize(DWORD capacity);

    DWORD GetCapacity() const { return m_nCapacity; }
    DWORD GetFill() const { return m_nFill; }
    DWORD GetWritePos() const { return m_nWritePos; }
    BOOL HasWrapped() const { return m_nCapacity > 0 && m_nFill == m_nCapacity; }

    // The ring's own lock (re-entrant), for callers that test and resize as one step.
    void LockRing()   { ::EnterCriticalSection(&m_lock); }
    void UnlockRing() { ::LeaveCriticalSection(&m_lock); }

private:
    void Put(const wchar_t* units, size_t count);
    // Compresses one part and writes its block through the stored writer.
    static BOOL LgzWriteBlock(const wchar_t* part, DWORD bytes, void* ring);

    wchar_t* m_pText;
    DWORD m_nCapacity;
    CRITICAL_SECTION m_lock;
    DWORD m_nFill;
    DWORD m_nWritePos;
    volatile int m_nLevel;
    // Writer and context of the compressed export under way.
    BasicLog_ExportWriter m_pfnExportWriter = nullptr;
    void* m_pExportContext = nullptr;
};
