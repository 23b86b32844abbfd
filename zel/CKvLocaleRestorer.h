#pragma once
// Remembers the C runtime's locale of a category and sets it back when it goes out of scope.
#include "classlib/classlib.h"

class CKvLocaleRestorer
{
public:
    explicit CKvLocaleRestorer(int nCategory);
    ~CKvLocaleRestorer();
    CKvLocaleRestorer(const CKvLocaleRestorer&) = delete;
    CKvLocaleRestorer& operator=(const CKvLocaleRestorer&) = delete;

private:
    CString m_strSaved;
    int     m_nCategory;
};
