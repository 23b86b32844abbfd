#include "app/CRegistryValue.h"

#include <cstring>
#include <new>

CRegistryValue::CRegistryValue() = default;

CRegistryValue::CRegistryValue(DWORD value)
{
    SetDWORD(value);
}

CRegistryValue::~CRegistryValue() = default;

BYTE* CRegistryValue::Alloc(DWORD size)
{
    Free();
    if (size == 0)
        return nullptr;
    m_pData.reset(new (std::nothrow) BYTE[size]());
    if (m_pData)
        m_dwSize = size;
    return m_pData.get();
}

void CRegistryValue::Free()
{
    m_pData.reset();
    m_dwSize = 0;
}

BOOL CRegistryValue::SetDWORD(DWORD value)
{
    if (!SetBinary(reinterpret_cast<const BYTE*>(&value), sizeof(value)))
        return FALSE;
    m_dwType = REG_DWORD;
    return TRUE;
}

BOOL CRegistryValue::SetBinary(const BYTE* data, DWORD size)
{
    if (size != 0 && data == nullptr)
        return FALSE;
    m_dwType = REG_BINARY;
    if (size == 0) {
        Free();
        return TRUE;
    }
    // Copy first: data may point into our own bytes.
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
    if (!copy)
        return FALSE;
    std::memcpy(copy.get(), data, size);
    m_pData = std::move(copy);
    m_dwSize = size;
    return TRUE;
}

BOOL CRegistryValue::GetBinary(BYTE* destination, DWORD size) const
{
    if (m_dwType != REG_BINARY && m_dwType != REG_RESOURCE_LIST
        && m_dwType != REG_FULL_RESOURCE_DESCRIPTOR)
        return FALSE;
    if (size != m_dwSize)
        return FALSE;
    if (size == 0)
        return TRUE;
    if (destination == nullptr)
        return FALSE;
    std::memcpy(destination, m_pData.get(), size);
    return TRUE;
}

BOOL CRegistryValue::GetString(CString& out) const
{
    if (m_dwType != REG_SZ && m_dwType != REG_EXPAND_SZ && m_dwType != REG_LINK)
        return FALSE;
    // Stored strings need not be terminated, nor have an even size: stay within whole characters.
    const size_t capacity = m_dwSize / sizeof(wchar_t);
    if (capacity == 0) {
        out.Empty();
        return TRUE;
    }
    const wchar_t* text = reinterpret_cast<const wchar_t*>(m_pData.get());
    size_t length = 0;
    while (length < capacity && text[length] != L'\0')
        ++length;
    out = CString(text, static_cast<int>(length));
    return TRUE;
}
