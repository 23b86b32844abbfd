#include "zel/CPing.h"

CPing::CPing(HMODULE icmpLibrary)
    : m_hIcmp(icmpLibrary)
{
}

CPing::~CPing() = default;

BOOL CPing::IsServerReachable(LPCWSTR url)
{
    // Reachability is not tested yet. TRUE means "no objection": the online check then decides
    // by the system's connected state alone, as if no reachability test existed.
    return TRUE;
}
