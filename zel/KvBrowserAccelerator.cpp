#include "zel/KvBrowserAccelerator.h"

#include "classlib/CComPtr.h"
#include "classlib/CHandleT.h"
#include "classlib/KvHostCall.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Entry i of both arrays belongs together.
struct AcceleratorRegistry {
    std::vector<HWND> windows;
    std::vector<CComPtr<IOleInPlaceActiveObject>> objects;
    CHookHandle hook;
};

AcceleratorRegistry& Registry()
{
    static AcceleratorRegistry registry;
    return registry;
}

// The entries' objects for a message's window, in registration order: taken before any of them
// runs, so that an object that unregisters its window meanwhile changes nothing here.
std::vector<CComPtr<IOleInPlaceActiveObject>> ObjectsFor(HWND window)
{
    const AcceleratorRegistry& registry = Registry();
    std::vector<CComPtr<IOleInPlaceActiveObject>> objects;
    for (size_t i = 0; i < registry.windows.size(); ++i) {
        // The registered window itself does not count: its own messages are the host window's.
        if (::IsChild(registry.windows[i], window))
            objects.push_back(registry.objects[i]);
    }
    return objects;
}

void OfferToControls(MSG* message)
{
    for (const CComPtr<IOleInPlaceActiveObject>& object : ObjectsFor(message->hwnd)) {
        if (object->TranslateAccelerator(message) == S_OK) {
            std::memset(message, 0, sizeof(*message));
            return;
        }
    }
}

} // namespace

void RegisterBrowserAccelerator(HWND browserWindow, IOleInPlaceActiveObject* object)
{
    if (!object)
        return;
    AcceleratorRegistry& registry = Registry();
    // Room in both first: the arrays never differ in length, whatever throws.
    registry.windows.reserve(registry.windows.size() + 1);
    registry.objects.reserve(registry.objects.size() + 1);
    registry.windows.push_back(browserWindow);
    registry.objects.emplace_back(object);
    if (registry.windows.size() == 1)
        registry.hook.Attach(::SetWindowsHookExW(WH_GETMESSAGE, BrowserAcceleratorHookProc, nullptr,
                                                 ::GetCurrentThreadId()));
}

void UnregisterBrowserAccelerator(HWND browserWindow)
{
    AcceleratorRegistry& registry = Registry();
    bool removed = false;
    for (size_t i = 0; i < registry.windows.size();) {
        if (registry.windows[i] != browserWindow) {
            ++i;
            continue;
        }
        registry.windows.erase(registry.windows.begin() + static_cast<std::ptrdiff_t>(i));
        registry.objects.erase(registry.objects.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    if (removed && registry.windows.empty())
        registry.hook.Close();
}

LRESULT CALLBACK BrowserAcceleratorHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Only a message taken off the queue: one merely peeked at comes by again when it is taken,
    // and would be translated twice.
    MSG* const message = reinterpret_cast<MSG*>(lParam);
    // Called by the system: nothing may unwind through it.
    if (code >= 0 && message && wParam == PM_REMOVE)
        KvHostCall([message] { OfferToControls(message); });
    return ::CallNextHookEx(Registry().hook, code, wParam, lParam);
}

size_t GetBrowserAcceleratorCount()
{
    return Registry().windows.size();
}

BOOL IsBrowserAcceleratorHookInstalled()
{
    return Registry().hook.IsValid();
}

BOOL IsBrowserAcceleratorRegistered(HWND browserWindow)
{
    const std::vector<HWND>& windows = Registry().windows;
    return std::find(windows.begin(), windows.end(), browserWindow) != windows.end();
}
