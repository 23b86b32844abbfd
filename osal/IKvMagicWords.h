#pragma once
// Registration of magic words (the keyboard hook's), for components below the application
// object: the log library registers the word of its save-log dialog through it.
#include <windows.h>

using KvMagicCallback = void (*)();

class IKvMagicWords
{
public:
    virtual void AddMagic(LPCWSTR word, KvMagicCallback callback) = 0;
    virtual void RemoveMagic(LPCWSTR word) = 0;

protected:
    ~IKvMagicWords() = default;
};
