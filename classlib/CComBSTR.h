#pragma once
// Owning BSTR holder. Running out of memory for a non-empty text throws CMemoryException*.
#include <windows.h>
#include <oleauto.h>

class CComBSTR {
public:
    CComBSTR() noexcept : m_str(nullptr) {}
    CComBSTR(LPCOLESTR text);
    CComBSTR(int length, LPCOLESTR text);
    CComBSTR(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { Empty(); }

    CComBSTR& operator=(LPCOLESTR text);
    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;

    operator BSTR() const noexcept { return m_str; }
    // For out-parameters: frees what is held first.
    BSTR* operator&() noexcept { Empty(); return &m_str; }
    bool operator!() const noexcept { return m_str == nullptr; }

    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    void Empty() noexcept;
    BSTR Copy() const;                        // a new BSTR the caller frees
    HRESULT CopyTo(BSTR* target) const noexcept;
    void Attach(BSTR text) noexcept;          // takes ownership
    BSTR Detach() noexcept;                   // gives ownership away

    HRESULT Append(LPCOLESTR text, int length) noexcept;
    HRESULT Append(LPCOLESTR text) noexcept;
    HRESULT Append(const CComBSTR& text) noexcept { return Append(text.m_str, static_cast<int>(text.Length())); }
    CComBSTR& operator+=(LPCOLESTR text) { Append(text); return *this; }
    CComBSTR& operator+=(const CComBSTR& text) { Append(text); return *this; }

    bool operator==(LPCOLESTR text) const noexcept;
    bool operator!=(LPCOLESTR text) const noexcept { return !(*this == text); }

    BSTR m_str;
};
