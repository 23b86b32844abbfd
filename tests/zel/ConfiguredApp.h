/*
 * Writes the overrides to a temporary file as lines like "main*key=value", adds that file to the
 * application object and deletes it on destruction.
 */
#pragma once
// Test support: an application object whose configuration holds the given overrides, each
// "key=value" of the section (default "main").
#include "app/CKorvaZELApp.h"

#include <fstream>
#include <string>
#include <vector>

class ConfiguredApp
{
public:
    explicit ConfiguredApp(const std::vector<std::string>& overrides, const std::string& section = "main")
    {
        wchar_t folder[MAX_PATH] = L"";
        wchar_t name[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, folder);
        ::GetTempFileNameW(folder, L"kvx", 0, name);
        m_path = name;
        std::ofstream file(m_path.c_str());
        file << "[korvazel-overrides]\n";
        for (const std::string& line : overrides)
            file << section << "*" << line << "\n";
        // Closing writes out the buffered lines before the application is given the file.
        file.close();
        m_app.AddFile(m_path.c_str(), TRUE);
    }
    ~ConfiguredApp() { ::DeleteFileW(m_path.c_str()); }

    // A copy would delete the same file a second time, perhaps while the other object still needs
    // it.
    ConfiguredApp(const ConfiguredApp&) = delete;
    ConfiguredApp& operator=(const ConfiguredApp&) = delete;

private:
    std::wstring m_path;
    CKorvaZELApp m_app;
};
