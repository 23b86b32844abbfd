#pragma once
// The values of secrets that this process holds (the user's token, the frob, the shared secret),
// overwritten with asterisks in every message the log object writes and in the texts of error
// boxes: a service that echoes one inside free text is not caught by masking by name. Values
// are counted, so that two holders of the same one may come and go in any order. Thread-safe;
// a message costs one atomic read while no secret is held.
#include <windows.h>
#include <atomic>
#include <cstddef>

class CString;

class C_BasicLog_Secrets
{
public:
    // Shorter values are not taken: they would mask common words, and masking by name covers them.
    static constexpr int kMinChars = 4;

    static void Add(const CString& value);
    static void Remove(const CString& value);
    static bool Any() { return s_count.load(std::memory_order_acquire) != 0; }

    // Every occurrence of a held value in the text becomes as many asterisks.
    static void Mask(wchar_t* text, size_t length);
    static void Mask(CString& text);
    // The same for a text whose end is a cut (what followed is not shown): a held value's start
    // at its end is masked too, so that no part of a value the cut went through stays readable.
    // Asterisks already there count as any character.
    static void MaskCut(wchar_t* text, size_t length);
    static void MaskCut(CString& text);

private:
    static std::atomic<int> s_count;   // values held, counted with their holders
};
