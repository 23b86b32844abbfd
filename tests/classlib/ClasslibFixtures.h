#pragma once
// Small helpers shared by the class library tests.
#include "classlib/classlib.h"

#include <string>

namespace kvtest {

// A fresh folder under the temp folder, removed with everything in it at the end of the scope.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const CString& Path() const { return m_path; }   // ends without a backslash
    CString File(LPCWSTR name) const { return m_path + L"\\" + name; }
    void Write(LPCWSTR name, const std::string& bytes) const;

private:
    CString m_path;
};

// Loads the test string library as the resource handle for the scope.
class StringResources {
public:
    StringResources();
    ~StringResources();
    StringResources(const StringResources&) = delete;
    StringResources& operator=(const StringResources&) = delete;

    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module;
    HINSTANCE m_saved;
};

} // namespace kvtest
