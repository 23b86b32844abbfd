// Texts as UTF-8 bytes: the form preamble and postamble of an upload and their lengths.
#include "zel/KvGlobal.h"

#include <cstring>
#include <vector>

std::vector<char> ToUtf8(const CString& text)
{
    std::vector<char> bytes;
    if (text.IsEmpty())
        return bytes;
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return bytes;
    bytes.assign(static_cast<size_t>(length) + 1, '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), bytes.data(), length, nullptr, nullptr) != length)
        bytes.clear();
    else
        bytes.resize(strnlen(bytes.data(), static_cast<size_t>(length)));   // up to a NUL in the text
    return bytes;
}

int GetUtf8Length(const CString& strText)
{
    return static_cast<int>(ToUtf8(strText).size());
}

void WriteStringAsUtf8(CFile* pFile, const CString& strText)
{
    if (pFile == nullptr)
        return;
    const std::vector<char> bytes = ToUtf8(strText);
    if (!bytes.empty())
        pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
