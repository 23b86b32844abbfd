#pragma once
// Magic words: after both Ctrl keys are pressed together, typing a registered word runs its
// callback. A keyboard hook of the thread that registers the first word. All state is
// module-wide; the application object derives from this class so that it removes the hook
// when it goes.
#include "osal/IKvMagicWords.h"

#include <windows.h>

class CKvHook
{
public:
    CKvHook() = default;
    virtual ~CKvHook();

    CKvHook(const CKvHook&) = delete;
    CKvHook& operator=(const CKvHook&) = delete;

    // The word is held upper-cased; registering it again replaces its callback. The first word
    // installs the hook.
    static void AddMagic(LPCWSTR word, KvMagicCallback callback);
    static void RemoveMagic(LPCWSTR word);
    // The callback registered for the word (compared without regard to case), or nullptr.
    static KvMagicCallback FindMagic(LPCWSTR word);
    static void Install();
    static void Unhook();

private:
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM virtualKey, LPARAM keyFlags);
};
