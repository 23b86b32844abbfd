#include "classlib/ModuleState.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

HINSTANCE& ResourceSlot() noexcept
{
    static HINSTANCE resources = AfxGetInstanceHandle();
    return resources;
}

} // namespace

HINSTANCE AfxGetInstanceHandle() noexcept
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

HINSTANCE AfxGetResourceHandle() noexcept
{
    return ResourceSlot();
}

void AfxSetResourceHandle(HINSTANCE resources) noexcept
{
    ResourceSlot() = resources;
}

namespace {

thread_local AFX_MODULE_STATE* t_pCurrentState = nullptr;

} // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() noexcept
{
    static AFX_MODULE_STATE state = {AfxGetInstanceHandle()};
    return &state;
}

AFX_MODULE_STATE* AfxGetModuleState() noexcept
{
    return t_pCurrentState;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) noexcept : m_pPrevious(t_pCurrentState)
{
    t_pCurrentState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2()
{
    t_pCurrentState = m_pPrevious;
}
