#include "app/CKvHook.h"

#include <map>
#include <string>

#include "classlib/CString.h"

// The keyboard hook itself (recording, timeout of section "keyhook") is not built yet:
// registered words are kept, but no hook is installed, so no word fires.

namespace {

// Touched only on the thread that loaded the module.
std::map<std::wstring, KvMagicCallback>& Words()
{
    static std::map<std::wstring, KvMagicCallback> words;
    return words;
}

std::wstring KeyOf(LPCWSTR word)
{
    CString key(word);
    key.MakeUpper();
    return std::wstring(static_cast<LPCWSTR>(key));
}

} // namespace

CKvHook::~CKvHook()
{
    Unhook();
}

void CKvHook::AddMagic(LPCWSTR word, KvMagicCallback callback)
{
    if (word == nullptr || *word == L'\0' || callback == nullptr)
        return;
    Words()[KeyOf(word)] = callback;
}

void CKvHook::RemoveMagic(LPCWSTR word)
{
    if (word != nullptr)
        Words().erase(KeyOf(word));
}

KvMagicCallback CKvHook::FindMagic(LPCWSTR word)
{
    if (word == nullptr)
        return nullptr;
    const auto found = Words().find(KeyOf(word));
    return found == Words().end() ? nullptr : found->second;
}

void CKvHook::Install()
{
}

void CKvHook::Unhook()
{
}

LRESULT CALLBACK CKvHook::KeyboardProc(int code, WPARAM virtualKey, LPARAM keyFlags)
{
    return ::CallNextHookEx(nullptr, code, virtualKey, keyFlags);
}
