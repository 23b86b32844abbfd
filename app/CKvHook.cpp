#include "app/CKvHook.h"

// The keyboard hook itself (word map, recording, timeout of section "keyhook") is not built
// yet: registering a word records nothing and installs no hook, so no word fires.

CKvHook::~CKvHook()
{
    Unhook();
}

void CKvHook::AddMagic(LPCWSTR /*word*/, KvMagicCallback /*callback*/)
{
}

void CKvHook::RemoveMagic(LPCWSTR /*word*/)
{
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
