// String helpers: splitting, GUID and size texts, entities, streams, bounded copies, message pump.
#include "zel/KvGlobal.h"

#include "classlib/CKvMessagePump.h"
#include "logging/basic_log.h"
#include "zel/CKvTransferBounds.h"

#include <climits>
#include <cwchar>
#include <string>

namespace {

constexpr double kUnit = 1024.0;

// A search text and its replacement, applied to the whole string in table order.
struct CReplacement
{
    const wchar_t* search;
    const wchar_t* replacement;
};

template <size_t N>
int ApplyReplacements(CString& text, const CReplacement (&table)[N])
{
    int count = 0;
    for (const CReplacement& row : table)
        count += text.Replace(row.search, row.replacement);
    return count;
}

const CReplacement kUmlautEntities[] = {
    { L"&auml;", L"&#228;" },
    { L"&Auml;", L"&#196;" },
    { L"&Uuml;", L"&#220;" },
    { L"&uuml;", L"&#252;" },
    { L"&ouml;", L"&#246;" },
    { L"&Ouml;", L"&#214;" },
    { L"\u00E4", L"&#228;" },
    { L"\u00C4", L"&#196;" },
    { L"\u00DC", L"&#220;" },
    { L"\u00FC", L"&#252;" },
    { L"\u00F6", L"&#246;" },
    { L"\u00D6", L"&#214;" },
    { L"\u00DF", L"&#223;" },
    { L"&szlig;", L"&#223;" },
    { L"'", L"&#132;" },
};

// The order matters: "&amp;lt;" becomes "&lt;" and then "<".
const CReplacement kHtmlEntities[] = {
    { L"&auml;", L"\u00E4" },
    { L"&Auml;", L"\u00C4" },
    { L"&Uuml;", L"\u00DC" },
    { L"&uuml;", L"\u00FC" },
    { L"&ouml;", L"\u00F6" },
    { L"&Ouml;", L"\u00D6" },
    { L"&szlig;", L"\u00DF" },
    { L"&amp;", L"&" },
    { L"&lt;", L"<" },
    { L"&gt;", L">" },
    { L"&quot;", L"\"" },
    { L"&nbsp;", L" " },
    { L"&#196;", L"\u00C4" },
    { L"&#214;", L"\u00D6" },
    { L"&#220;", L"\u00DC" },
    { L"&#228;", L"\u00E4" },
    { L"&#252;", L"\u00FC" },
    { L"&#246;", L"\u00F6" },
    { L"&#38;", L"&" },
    { L"&#187;", L">>" },
    { L"&#171;", L"<<" },
    { L"&#223;", L"\u00DF" },
    { L"&#8220;", L"\"" },
    { L"&#8221;", L"\"" },
    { L"&#8211;", L"-" },
    { L"&apos;", L"'" },
};

const CReplacement kLineBreaks[] = {
    { L"<br>", L"\n" },
    { L"<BR>", L"\n" },
    { L"<br/>", L"\n" },
    { L"<BR/>", L"\n" },
};

const CReplacement kSpecialXmlChars[] = {
    { L"\u00C4\u00B1", L"&#185;" },
    { L"&", L"&#38;" },
};

// The user's decimal separator in place of whatever the C runtime's locale put between the
// digits. Reading it from the user's settings leaves every thread's runtime locale alone.
CString WithUserDecimalSeparator(const CString& text)
{
    wchar_t separator[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, ARRAYSIZE(separator)) <= 1)
        return text;
    const int length = text.GetLength();
    int integerEnd = 0;
    while (integerEnd < length && iswdigit(text[integerEnd]))
        ++integerEnd;
    int fractionStart = integerEnd;
    while (fractionStart < length && !iswdigit(text[fractionStart]) && text[fractionStart] != L' ')
        ++fractionStart;
    if (integerEnd == 0 || fractionStart == integerEnd || fractionStart == length)
        return text;
    return text.Left(integerEnd) + separator + text.Mid(fractionStart);
}

CString ConvertFromThreadCodePage(const std::string& bytes)
{
    if (bytes.empty())
        return CString();
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                             nullptr, 0);
    if (length <= 0)
        return CString();
    CString text;
    wchar_t* buffer = text.GetBuffer(length);
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), buffer, length);
    text.ReleaseBuffer(length);
    return text;
}

} // namespace

void SplitString(CStringArray& arrTokens, const CString& strText, BOOL bTrim, LPCTSTR pszDelimiters)
{
    arrTokens.RemoveAll();
    const wchar_t* delimiters = pszDelimiters != nullptr ? pszDelimiters : L"";
    const auto isDelimiter = [delimiters](wchar_t c) { return c != 0 && wcschr(delimiters, c) != nullptr; };
    const int length = strText.GetLength();
    int position = 0;
    while (position < length) {
        while (position < length && isDelimiter(strText[position]))
            ++position;
        if (position >= length)
            break;
        const int start = position;
        while (position < length && !isDelimiter(strText[position]))
            ++position;
        CString token = strText.Mid(start, position - start);
        if (bTrim) {
            token.TrimLeft();
            token.TrimRight();
        }
        arrTokens.Add(token);
    }
}

CString NewGuidString(GUID* pGuid)
{
    GUID guid = {};
    if (FAILED(::CoCreateGuid(&guid)))
        return CString();
    if (pGuid != nullptr)
        *pGuid = guid;
    DWORD tail[2] = {};
    memcpy(tail, guid.Data4, sizeof(tail));
    CString text;
    text.Format(L"%08lx-%04lx-%04lx-%08lx%08lx", guid.Data1, static_cast<DWORD>(guid.Data2),
                static_cast<DWORD>(guid.Data3), tail[0], tail[1]);
    return text;
}

CString FormatByteSize(const LONGLONG* pBytes)
{
    if (pBytes == nullptr)
        return CString();
    const LONGLONG bytes = *pBytes;
    double value = static_cast<double>(bytes) / kUnit;
    float unitValue = 0.0f;
    int steps = 0;
    while (value > 1.0) {
        unitValue = static_cast<float>(value);
        ++steps;
        value /= kUnit;
    }
    CString text;
    const double shown = static_cast<double>(unitValue);
    switch (steps) {
    case 0:
        text.Format(L"%I64d", bytes);
        return text;
    case 1:
        text.Format(L"%.0f KB", shown);
        return text;
    case 2:
        text.Format(L"%.2f MB", shown);
        break;
    case 3:
        text.Format(L"%.2f GB", shown);
        break;
    case 4:
        text.Format(L"%.2f TB", shown);
        break;
    default:
        return CString();
    }
    return WithUserDecimalSeparator(text);
}

CString FormatByteSize(const ULONGLONG* pBytes)
{
    // From 2^63 on the signed count would be negative; far above 1024 TB anyway.
    if (pBytes == nullptr || *pBytes > static_cast<ULONGLONG>(LLONG_MAX))
        return CString();
    const LONGLONG bytes = static_cast<LONGLONG>(*pBytes);
    return FormatByteSize(&bytes);
}

int EncodeUmlautEntities(CString& strText)
{
    return ApplyReplacements(strText, kUmlautEntities);
}

int DecodeHtmlEntities(CString& strText)
{
    return ApplyReplacements(strText, kHtmlEntities);
}

BOOL StartsDecodedEntity(LPCWSTR pszText)
{
    if (pszText == nullptr || *pszText != L'&')
        return FALSE;
    for (const CReplacement& row : kHtmlEntities)
        if (wcsncmp(pszText, row.search, wcslen(row.search)) == 0)
            return TRUE;
    return FALSE;
}

int BrToNewline(CString& strText)
{
    return ApplyReplacements(strText, kLineBreaks);
}

int EscapeSpecialXmlChars(CString& strText)
{
    return ApplyReplacements(strText, kSpecialXmlChars);
}

CString StreamToString(IStream* pStream)
{
    if (pStream == nullptr)
        return CString();
    const LARGE_INTEGER start = {};
    if (FAILED(pStream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return CString();

    // The bytes are collected first and converted once, so that a character of a double-byte
    // code page split between two reads survives.
    std::string bytes;
    char chunk[1025];
    for (;;) {
        memset(chunk, 0, sizeof(chunk));
        ULONG read = 0;
        if (FAILED(pStream->Read(chunk, 1024, &read)) || read == 0)
            break;
        bytes.append(chunk, strnlen(chunk, read));
    }
    const CString text = ConvertFromThreadCodePage(bytes);

    if (FAILED(pStream->Seek(start, STREAM_SEEK_SET, nullptr)) || g_pBasicLog == nullptr)
        return text;
    LOG_WRITE(static_cast<LPCWSTR>(text));
    return text;
}

size_t PrepareBoundedCopy(LPWSTR pszDest, size_t cbDest, const CString& strSource)
{
    if (pszDest == nullptr || strSource.IsEmpty())
        return 0;
    memset(pszDest, 0, cbDest);
    // Without room for one character not even the terminator fits: nothing to copy.
    const size_t capacity = cbDest / sizeof(wchar_t);
    if (capacity == 0)
        return 0;
    const size_t wanted = static_cast<size_t>(strSource.GetLength()) + 1;
    if (wanted <= capacity - 1)
        return wanted;
    return static_cast<size_t>(CharacterCut(strSource, strSource.GetLength(), static_cast<int>(capacity - 1)));
}

int CharacterCut(LPCWSTR pszText, int nLength, int nMaxUnits)
{
    if (pszText == nullptr || nMaxUnits <= 0)
        return 0;
    if (nLength <= nMaxUnits)
        return nLength;
    if (IS_HIGH_SURROGATE(pszText[nMaxUnits - 1]) && IS_LOW_SURROGATE(pszText[nMaxUnits]))
        return nMaxUnits - 1;
    return nMaxUnits;
}

void BoundedCopy(LPWSTR pszDest, size_t cbDest, const CString& strSource)
{
    const size_t count = PrepareBoundedCopy(pszDest, cbDest, strSource);
    const wchar_t* source = strSource;
    for (size_t i = 0; i < count && source[i] != 0; ++i)
        pszDest[i] = source[i];
}

void PumpMessages(UINT nFirstMessage, UINT nLastMessage)
{
    CKvMessagePump(CKvTransferBounds::Wait(CKvMessagePump::kSliceMs), CKvMessagePump::Queue::Posted, nFirstMessage, nLastMessage)
        .DispatchQueued();
}
