#pragma once
// Narrow (8-bit) string for byte texts such as UTF-8 or the ANSI code page. Not shared between
// copies; conversions from UTF-16 use the thread's ANSI code page.
#include <windows.h>
#include <string>

class CString;

class CStringA {
public:
    CStringA() = default;
    CStringA(LPCSTR text) : m_text(text ? text : "") {}
    CStringA(LPCSTR text, int length) : m_text(text && length > 0 ? std::string(text, length) : std::string()) {}
    CStringA(LPCWSTR text);
    CStringA(const CString& text);

    CStringA& operator=(LPCSTR text) { m_text = text ? text : ""; return *this; }
    CStringA& operator=(LPCWSTR text) { return *this = CStringA(text); }

    int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const noexcept { return m_text.empty(); }
    void Empty() noexcept { m_text.clear(); }
    LPCSTR GetString() const noexcept { return m_text.c_str(); }
    operator LPCSTR() const noexcept { return m_text.c_str(); }

    CStringA& operator+=(LPCSTR text) { if (text) m_text += text; return *this; }
    CStringA& operator+=(char ch) { m_text += ch; return *this; }
    CStringA& operator+=(const CStringA& text) { m_text += text.m_text; return *this; }
    void Append(LPCSTR text, int length) { if (text && length > 0) m_text.append(text, length); }

    // Direct buffer access; ReleaseBuffer(-1) takes the length up to the first zero byte.
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    bool operator==(LPCSTR text) const { return m_text == (text ? text : ""); }
    bool operator!=(LPCSTR text) const { return !(*this == text); }
    bool operator==(const CStringA& text) const { return m_text == text.m_text; }
    bool operator!=(const CStringA& text) const { return m_text != text.m_text; }

private:
    std::string m_text;
};
