#pragma once
// Fans each line out to a list of outputs and answers for all of them together.
#include "logging/C_BasicLog_LogOut.h"

#include <vector>

class C_BasicLog_LogOut_Multiplier : public C_BasicLog_LogOut
{
public:
    C_BasicLog_LogOut_Multiplier() = default;

    // The outputs are not owned.
    void Add(C_BasicLog_LogOut* output);
    void Remove(C_BasicLog_LogOut* output);   // every entry equal to it
    size_t GetCount() const { return m_outputs.size(); }

    BOOL IsDisabled() override;            // empty, or every output disabled
    void Write(int level, LPCWSTR line) override;
    DWORD GetMaxDepth() override;          // largest over the list, 0 when empty
    int GetLevel() override;               // largest over the list (from 0), 0 when empty
    void SetLevel(int level) override;     // passed to every output
    UINT GetPrefixFlags() override;        // OR over the list, 0 when empty
    int GetLevelBound() override;          // largest over the list (from 0), 0 when empty

private:
    std::vector<C_BasicLog_LogOut*> m_outputs;
};
