/*
 * Turns a text into one line and back, and converts between UTF-16 and UTF-8. EscapeLine leaves no
 * line break or tab in its result, so these can separate records and fields; split first, then
 * call UnescapeLine on each piece.
 */
#pragma once
// The one-line form in which the test host, the test flavour of the plug-in and the test cases
// pass texts: backslash, line breaks and tabs written as escapes.
#include <windows.h>

#include <string>

namespace kvtest {

inline std::wstring EscapeLine(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t ch : text) {
        switch (ch) {
        case L'\\': out += L"\\\\"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        default: out += ch; break;
        }
    }
    return out;
}

inline std::wstring UnescapeLine(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end has no partner and is kept.
        if (text[i] != L'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const wchar_t next = text[++i];
        // Any other character stands for itself, which also turns a doubled backslash into one.
        // Both are consumed together, so an n after them stays a letter.
        out += next == L'n' ? L'\n' : next == L'r' ? L'\r' : next == L't' ? L'\t' : next;
    }
    return out;
}

inline std::string ToUtf8(const std::wstring& text)
{
    // The first call only measures; the explicit length keeps a terminating null out of the count.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                            0, nullptr, nullptr);
    std::string out(bytes, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], bytes, nullptr,
                          nullptr);
    return out;
}

inline std::wstring FromUtf8(const std::string& text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(length, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
    return out;
}

} // namespace kvtest
