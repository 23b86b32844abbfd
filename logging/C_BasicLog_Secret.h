#pragma once
// One secret held by an object: registered with C_BasicLog_Secrets while held, replaced by Set
// and withdrawn at the end.
#include "classlib/CString.h"

class C_BasicLog_Secret
{
public:
    C_BasicLog_Secret() = default;
    ~C_BasicLog_Secret();

    C_BasicLog_Secret(const C_BasicLog_Secret&) = delete;
    C_BasicLog_Secret& operator=(const C_BasicLog_Secret&) = delete;

    void Set(const CString& value);

private:
    CString m_strValue;
};
