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
