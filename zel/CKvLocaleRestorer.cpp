#include "zel/CKvLocaleRestorer.h"

#include <clocale>

CKvLocaleRestorer::CKvLocaleRestorer(int nCategory)
    : m_nCategory(nCategory)
{
    if (const wchar_t* current = _wsetlocale(nCategory, nullptr))
        m_strSaved = current;
}

CKvLocaleRestorer::~CKvLocaleRestorer()
{
    if (!m_strSaved.IsEmpty())
        _wsetlocale(m_nCategory, m_strSaved);
}
