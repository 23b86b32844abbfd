#pragma once
// Magic words: after both Ctrl keys are pressed together, typing a registered word runs its
// callback. A keyboard hook of the thread that registers the first word (settings of section
// "keyhook": enable, timeout). All state is module-wide and touched only on that thread; the
// application object derives from this class so that it removes the hook when it goes.
#include "osal/IKvMagicWords.h"

#include <windows.h>

class CKvHook
{
public:
    static constexpr LPCWSTR kSection = L"keyhook";
    static constexpr DWORD kDefaultTimeout = 2000;   // ms from one key of a word to the next

    CKvHook() = default;
    virtual ~CKvHook();

    CKvHook(const CKvHook&) = delete;
    CKvHook& operator=(const CKvHook&) = delete;

    // The word is held upper-cased; registering it again replaces its callback. The first word
    // installs the hook. An empty word is ignored.
    static void AddMagic(LPCWSTR word, KvMagicCallback callback);
    static void RemoveMagic(LPCWSTR word);
    // The callback registered for the word (compared without regard to case), or nullptr.
    static KvMagicCallback FindMagic(LPCWSTR word);
    static void Install();   // nothing when installed already or when "enable" is 0
    static void Unhook();
    // Unhook, but only on the thread the hook was installed for.
    static void UnhookOnItsThread();
    static BOOL IsInstalled();
    // The installed hook, or nullptr.
    static HHOOK GetHandle();

private:
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM virtualKey, LPARAM keyFlags);
    static void TakeKey(WPARAM virtualKey, LPARAM keyFlags);
};
