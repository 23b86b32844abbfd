#include "app/CKvHook.h"

#include "app/CKorvaZELApp.h"
#include "classlib/Seams.h"

#include <cwctype>
#include <map>
#include <new>
#include <string>

namespace {

struct HookState {
    HHOOK hook = nullptr;
    DWORD thread = 0;            // the thread the hook was installed for
    DWORD timeout = CKvHook::kDefaultTimeout;
    bool recording = false;
    bool guard = false;          // set while the procedure works, a callback included
    DWORD startTick = 0;
    std::wstring typed;
    std::map<std::wstring, KvMagicCallback> words;
};

// Built on first use: words may be registered from other globals' constructors. Never destroyed
// by the runtime: the application object's bases (the logger removing its word) reach it from
// their destructors, which run after this file's statics would be gone. ~CKvHook, the last of
// them, gives its memory back.
HookState& State()
{
    alignas(HookState) static unsigned char storage[sizeof(HookState)];
    static HookState* const state = new (storage) HookState;
    return *state;
}

std::wstring UpperCased(LPCWSTR word)
{
    std::wstring upper(word);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}

int Setting(LPCWSTR key, int defaultValue)
{
    CKorvaZELApp* const app = KvGetApp();
    return app ? app->GetInt(CKvHook::kSection, key, defaultValue) : defaultValue;
}

bool IsCtrlKey(WPARAM key)
{
    // Keyboard messages name either Ctrl key VK_CONTROL; the sides are named too for safety.
    return key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL;
}

bool IsDown(int key)
{
    return (::GetAsyncKeyState(key) & 0x8000) != 0;
}

} // namespace

CKvHook::~CKvHook()
{
    Unhook();
    HookState& state = State();
    std::map<std::wstring, KvMagicCallback>().swap(state.words);
    std::wstring().swap(state.typed);
}

void CKvHook::AddMagic(LPCWSTR word, KvMagicCallback callback)
{
    if (!word || !*word)
        return;
    State().words[UpperCased(word)] = callback;
    Install();
}

void CKvHook::RemoveMagic(LPCWSTR word)
{
    if (!word || !*word)
        return;
    State().words.erase(UpperCased(word));
}

KvMagicCallback CKvHook::FindMagic(LPCWSTR word)
{
    if (!word)
        return nullptr;
    const auto found = State().words.find(UpperCased(word));
    return found == State().words.end() ? nullptr : found->second;
}

void CKvHook::Install()
{
    HookState& state = State();
    if (state.hook || Setting(L"enable", 1) == 0)
        return;
    state.timeout = static_cast<DWORD>(Setting(L"timeout", static_cast<int>(kDefaultTimeout)));
    state.recording = false;
    state.guard = false;
    state.thread = ::GetCurrentThreadId();
    state.hook = ::SetWindowsHookExW(WH_KEYBOARD, &CKvHook::KeyboardProc, nullptr, state.thread);
}

void CKvHook::Unhook()
{
    HookState& state = State();
    if (state.hook)
        ::UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
}

void CKvHook::UnhookOnItsThread()
{
    if (State().thread == ::GetCurrentThreadId())
        Unhook();
}

BOOL CKvHook::IsInstalled()
{
    return GetHandle() != nullptr;
}

HHOOK CKvHook::GetHandle()
{
    return State().hook;
}

LRESULT CALLBACK CKvHook::KeyboardProc(int code, WPARAM virtualKey, LPARAM keyFlags)
{
    HookState& state = State();
    if (code == HC_ACTION && !state.guard) {
        state.guard = true;
        try {
            TakeKey(virtualKey, keyFlags);
        } catch (...) {
            // A callback's failure stays inside the module: the host's input goes on.
        }
        state.guard = false;
    }
    return ::CallNextHookEx(state.hook, code, virtualKey, keyFlags);
}

void CKvHook::TakeKey(WPARAM virtualKey, LPARAM keyFlags)
{
    HookState& state = State();
    const DWORD now = KvSeams::TickCount();
    if (IsDown(VK_LCONTROL) && IsDown(VK_RCONTROL)) {
        state.recording = true;
        state.startTick = now;
        state.typed.clear();
    }
    const bool firstPress = (static_cast<ULONG_PTR>(keyFlags) & 0xC0000000u) == 0;
    if (!firstPress || !state.recording || IsCtrlKey(virtualKey))
        return;
    state.typed += static_cast<wchar_t>(static_cast<signed char>(virtualKey & 0xFF));
    // Elapsed time, so that the tick count's wrap after 49.7 days does not end a word.
    if (now - state.startTick >= state.timeout) {
        state.recording = false;
        return;
    }
    const auto found = state.words.find(state.typed);
    if (found != state.words.end() && found->second) {
        state.recording = false;
        found->second();
    } else {
        state.startTick = now;
    }
}
