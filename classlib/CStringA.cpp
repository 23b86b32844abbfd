#include "classlib/CStringA.h"

#include "classlib/CString.h"

#include <cstring>

CStringA::CStringA(LPCWSTR text)
{
    if (!text || !*text)
        return;
    const int needed = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1)
        return;
    m_text.resize(static_cast<size_t>(needed));
    const int written = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, &m_text[0], needed, nullptr, nullptr);
    m_text.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
}

CStringA::CStringA(const CString& text) : CStringA(text.GetString()) {}

LPSTR CStringA::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

void CStringA::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_text.c_str(), m_text.size()));
    if (static_cast<size_t>(newLength) < m_text.size())
        m_text.resize(static_cast<size_t>(newLength));
}
