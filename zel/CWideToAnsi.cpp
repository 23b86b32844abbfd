#include "zel/CWideToAnsi.h"

namespace {
char g_empty[1] = { 0 };
}

CWideToAnsi::CWideToAnsi(LPCWSTR pszText)
    : m_pszText(g_empty)
    , m_nLength(0)
{
    Convert(pszText);
}

CWideToAnsi::~CWideToAnsi()
{
    Free();
}

CWideToAnsi& CWideToAnsi::operator=(LPCWSTR pszText)
{
    Free();
    Convert(pszText);
    return *this;
}

void CWideToAnsi::Convert(LPCWSTR pszText)
{
    if (pszText == nullptr || *pszText == 0)
        return;
    const int size = ::WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return;
    char* buffer = new char[size];
    if (::WideCharToMultiByte(CP_ACP, 0, pszText, -1, buffer, size, nullptr, nullptr) <= 0) {
        delete[] buffer;
        return;
    }
    buffer[size - 1] = 0;
    m_pszText = buffer;
    m_nLength = size - 1;
}

void CWideToAnsi::Free()
{
    if (m_pszText != g_empty)
        delete[] m_pszText;
    m_pszText = g_empty;
    m_nLength = 0;
}
