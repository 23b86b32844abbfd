#include "classlib/CComBSTR.h"

#include "classlib/CMemoryException.h"

#include <cwchar>
#include <memory>

namespace {

BSTR AllocOrThrow(LPCOLESTR text, UINT length)
{
    if (!text)
        return nullptr;
    BSTR copy = ::SysAllocStringLen(text, length);
    if (!copy)
        AfxThrowMemoryException();
    return copy;
}

} // namespace

CComBSTR::CComBSTR(LPCOLESTR text) : m_str(AllocOrThrow(text, text ? static_cast<UINT>(wcslen(text)) : 0)) {}

CComBSTR::CComBSTR(int length, LPCOLESTR text) : m_str(nullptr)
{
    if (length < 0)
        return;
    m_str = ::SysAllocStringLen(text, static_cast<UINT>(length));   // NULL text: room for length characters
    if (!m_str)
        AfxThrowMemoryException();
}

CComBSTR::CComBSTR(const CComBSTR& other) : m_str(AllocOrThrow(other.m_str, other.Length())) {}

CComBSTR& CComBSTR::operator=(LPCOLESTR text)
{
    if (text != m_str) {
        BSTR copy = AllocOrThrow(text, text ? static_cast<UINT>(wcslen(text)) : 0);
        Empty();
        m_str = copy;
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(const CComBSTR& other)
{
    if (this != std::addressof(other)) {
        BSTR copy = AllocOrThrow(other.m_str, other.Length());
        Empty();
        m_str = copy;
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept
{
    if (this != std::addressof(other)) {
        Empty();
        m_str = other.m_str;
        other.m_str = nullptr;
    }
    return *this;
}

void CComBSTR::Empty() noexcept
{
    ::SysFreeString(m_str);
    m_str = nullptr;
}

BSTR CComBSTR::Copy() const
{
    return AllocOrThrow(m_str, Length());
}

HRESULT CComBSTR::CopyTo(BSTR* target) const noexcept
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    if (!m_str)
        return S_OK;
    *target = ::SysAllocStringLen(m_str, Length());
    return *target ? S_OK : E_OUTOFMEMORY;
}

void CComBSTR::Attach(BSTR text) noexcept
{
    if (text != m_str) {
        Empty();
        m_str = text;
    }
}

BSTR CComBSTR::Detach() noexcept
{
    BSTR text = m_str;
    m_str = nullptr;
    return text;
}

HRESULT CComBSTR::Append(LPCOLESTR text, int length) noexcept
{
    if (!text || length <= 0)
        return S_OK;
    const UINT old = Length();
    BSTR joined = ::SysAllocStringLen(nullptr, old + static_cast<UINT>(length));
    if (!joined)
        return E_OUTOFMEMORY;
    if (old)
        wmemcpy(joined, m_str, old);
    wmemcpy(joined + old, text, static_cast<size_t>(length));
    joined[old + static_cast<UINT>(length)] = L'\0';
    Empty();
    m_str = joined;
    return S_OK;
}

HRESULT CComBSTR::Append(LPCOLESTR text) noexcept
{
    return text ? Append(text, static_cast<int>(wcslen(text))) : S_OK;
}

bool CComBSTR::operator==(LPCOLESTR text) const noexcept
{
    if (!m_str || !text)
        return (!m_str || !*m_str) && (!text || !*text);
    return wcscmp(m_str, text) == 0;
}
