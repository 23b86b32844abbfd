/*
 * Ties the registration of one value in C_BasicLog_Secrets to the lifetime of its holder.
 */
#include "logging/C_BasicLog_Secret.h"

#include "logging/C_BasicLog_Secrets.h"

C_BasicLog_Secret::~C_BasicLog_Secret()
{
    C_BasicLog_Secrets::Remove(m_strValue);
}

void C_BasicLog_Secret::Set(const CString& value)
{
    if (value == m_strValue)
        return;
    // Added before the old value is removed, so that the change leaves no gap between the two.
    C_BasicLog_Secrets::Add(value);
    C_BasicLog_Secrets::Remove(m_strValue);
    m_strValue = value;
}
