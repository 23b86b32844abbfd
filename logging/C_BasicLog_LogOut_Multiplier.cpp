/*
 * Forwards log lines to the outputs in m_outputs and merges their settings into one answer, so
 * that a logger can treat the group as a single output. Entries are called without a null test, so
 * whatever is added must be non-null and stay alive until Remove.
 */
#include "logging/C_BasicLog_LogOut_Multiplier.h"

#include "classlib/CMemoryException.h"

#include <algorithm>
#include <new>

void C_BasicLog_LogOut_Multiplier::Add(C_BasicLog_LogOut* output)
{
    // A failed growth of the vector arrives as std::bad_alloc and leaves as the class library's
    // memory exception.
    try {
        m_outputs.push_back(output);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

void C_BasicLog_LogOut_Multiplier::Remove(C_BasicLog_LogOut* output)
{
    m_outputs.erase(std::remove(m_outputs.begin(), m_outputs.end(), output), m_outputs.end());
}

BOOL C_BasicLog_LogOut_Multiplier::IsDisabled()
{
    for (C_BasicLog_LogOut* output : m_outputs)
        if (!output->IsDisabled())
            return FALSE;
    return TRUE;
}

void C_BasicLog_LogOut_Multiplier::Write(int level, LPCWSTR line)
{
    // With outputs at levels 3 and 7, a line at 5 goes to both, the one at 3 included, so
    // filtering by its own level is left to each output. A line at 8 ends here.
    if (GetLevel() < level)
        return;
    for (C_BasicLog_LogOut* output : m_outputs)
        output->Write(level, line);
}

DWORD C_BasicLog_LogOut_Multiplier::GetMaxDepth()
{
    DWORD depth = 0;
    for (C_BasicLog_LogOut* output : m_outputs)
        depth = std::max(depth, output->GetMaxDepth());
    return depth;
}

int C_BasicLog_LogOut_Multiplier::GetLevel()
{
    int level = 0;
    for (C_BasicLog_LogOut* output : m_outputs)
        level = std::max(level, output->GetLevel());
    return level;
}

int C_BasicLog_LogOut_Multiplier::GetLevelBound()
{
    int level = 0;
    for (C_BasicLog_LogOut* output : m_outputs)
        level = std::max(level, output->GetLevelBound());
    return level;
}

void C_BasicLog_LogOut_Multiplier::SetLevel(int level)
{
    for (C_BasicLog_LogOut* output : m_outputs)
        output->SetLevel(level);
}

UINT C_BasicLog_LogOut_Multiplier::GetPrefixFlags()
{
    UINT flags = 0;
    for (C_BasicLog_LogOut* output : m_outputs)
        flags |= output->GetPrefixFlags();
    return flags;
}
