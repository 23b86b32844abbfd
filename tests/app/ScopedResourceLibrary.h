/*
 * Loads a resource library as data and makes it the module's resource handle for the object's
 * lifetime; if loading fails, the previous handle stays in use and Loaded() returns false.
 */
#pragma once
#include "classlib/ModuleState.h"

#include <windows.h>
#include <string>

// A resource library beside the test program, made the module's resource handle.
class ScopedResourceLibrary
{
public:
    explicit ScopedResourceLibrary(const wchar_t* name) : m_previous(AfxGetResourceHandle())
    {
        wchar_t path[MAX_PATH];
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring file(path);
        file.resize(file.rfind(L'\\') + 1);
        file += name;
        m_library = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (m_library)
            AfxSetResourceHandle(m_library);
    }
    ~ScopedResourceLibrary()
    {
        // Restored before the library is freed, so the resource handle never names an unloaded
        // module.
        AfxSetResourceHandle(m_previous);
        if (m_library)
            ::FreeLibrary(m_library);
    }
    bool Loaded() const { return m_library != nullptr; }

private:
    HINSTANCE m_previous;
    HMODULE m_library = nullptr;
};
