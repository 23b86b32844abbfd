#pragma once
// Zero-terminated copy of a UTF-16 text in the system's ANSI code page, for byte interfaces.
#include <windows.h>

class CWideToAnsi
{
public:
    explicit CWideToAnsi(LPCWSTR pszText = nullptr);
    ~CWideToAnsi();
    CWideToAnsi(const CWideToAnsi&) = delete;
    CWideToAnsi& operator=(const CWideToAnsi&) = delete;

    CWideToAnsi& operator=(LPCWSTR pszText);     // converts anew, freeing the old buffer

    operator LPCSTR() const { return m_pszText; }
    LPCSTR GetText() const { return m_pszText; }
    int GetLength() const { return m_nLength; }  // bytes, terminator excluded

private:
    void Convert(LPCWSTR pszText);
    void Free();

    LPSTR m_pszText;
    int   m_nLength;
};
