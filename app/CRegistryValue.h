#pragma once
// One registry value held in memory: its bytes and its registry type.
#include <windows.h>
#include <memory>

#include "classlib/classlib.h"

class CRegistryValue
{
public:
    CRegistryValue();
    explicit CRegistryValue(DWORD value);
    ~CRegistryValue();

    CRegistryValue(const CRegistryValue&) = delete;
    CRegistryValue& operator=(const CRegistryValue&) = delete;

    // Releases the old bytes and allocates `size` zeroed bytes. Returns them, or null when the
    // allocation fails or size is 0 (the value is then empty).
    BYTE* Alloc(DWORD size);
    void Free();

    void SetType(DWORD type) { m_dwType = type; }
    DWORD GetType() const { return m_dwType; }
    DWORD GetSize() const { return m_dwSize; }
    const BYTE* GetData() const { return m_pData.get(); }

    BOOL SetDWORD(DWORD value);
    BOOL SetBinary(const BYTE* data, DWORD size);

    // Copies the bytes of a binary value, only when `size` is exactly the stored size.
    BOOL GetBinary(BYTE* destination, DWORD size) const;
    // The text of a string value up to its first NUL or the end of its bytes; no bytes give "".
    BOOL GetString(CString& out) const;

private:
    std::unique_ptr<BYTE[]> m_pData;
    DWORD m_dwSize = 0;
    DWORD m_dwType = 0;
};
