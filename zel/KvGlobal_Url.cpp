// URL escaping and query parameters.
#include "zel/KvGlobal.h"
#include "zel/xmlhelper.h"

#include <shlwapi.h>

#include <cwctype>
#include <vector>

namespace {

// Longest text the platform's escaping functions are given (INTERNET_MAX_URL_LENGTH).
constexpr int kMaxPlatformUrl = 2084;

// Characters that must not stand unescaped inside a query value or a path segment.
const wchar_t kReservedInUrl[] = L"$&+,/:;=?@ <>#%{|}\\^~[]`\"";

bool IsReservedInUrl(wchar_t c)
{
    return c != 0 && wcschr(kReservedInUrl, c) != nullptr;
}

// Printable ASCII stays unless reserved; the rest up to U+00FF is escaped. A character above
// U+00FF stays as it is: "%xx" of its low byte would name another character.
bool NeedsEscape(wchar_t c)
{
    return c <= 0xFF && (c < 0x20 || c > 0x7E || IsReservedInUrl(c));
}

void AppendEscape(CString& out, wchar_t c)
{
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    out += L'%';
    out += kHex[(c >> 4) & 0xF];
    out += kHex[c & 0xF];
}

CString EscapeByCharacter(const CString& text)
{
    CString out;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (NeedsEscape(c))
            AppendEscape(out, c);
        else
            out += c;
    }
    return out;
}

// The platform's escaping, then whatever it let through that the character rule escapes (it
// leaves "+", "=" and the like, which would change a query's meaning), so that the result does
// not depend on the text's length. Its own escapes pass with their hex digits in upper case, the
// form of the character rule, whatever case the platform wrote.
bool EscapeByPlatform(const CString& text, CString& out)
{
    std::vector<wchar_t> buffer(static_cast<size_t>(text.GetLength()) * 3 + 1);
    DWORD length = static_cast<DWORD>(buffer.size());
    if (FAILED(::UrlEscapeW(text, buffer.data(), &length, URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT)))
        return false;
    out.Empty();
    for (const wchar_t* p = buffer.data(); *p != 0; ++p) {
        if (*p == L'%' && iswxdigit(p[1]) && iswxdigit(p[2])) {
            out += L'%';
            out += static_cast<wchar_t>(towupper(*++p));
            out += static_cast<wchar_t>(towupper(*++p));
        } else if (*p != L'%' && NeedsEscape(*p)) {
            AppendEscape(out, *p);
        } else {
            out += *p;
        }
    }
    return true;
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The platform's unescaping rules for any length: "%" and two hex digits give that code, any
// other "%" stays, "+" stays, and a decoded U+0000 ends the text.
CString UnescapeByCharacter(const CString& text)
{
    CString out;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L'%' && i + 2 < length) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                const wchar_t decoded = static_cast<wchar_t>(high * 16 + low);
                if (decoded == 0)
                    break;
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool UnescapeByPlatform(const CString& text, CString& out)
{
    std::vector<wchar_t> buffer(static_cast<size_t>(text.GetLength()) + 1);
    DWORD length = static_cast<DWORD>(buffer.size());
    // The input is only read: UrlUnescapeW writes into it only with URL_UNESCAPE_INPLACE.
    if (FAILED(::UrlUnescapeW(const_cast<LPWSTR>(static_cast<LPCWSTR>(text)), buffer.data(), &length, 0)))
        return false;
    out = buffer.data();
    return true;
}

// A query name or value as the service reads it: each byte of the text's UTF-8 form (the bytes
// the signature is made over), an ASCII byte escaped as UrlEncode escapes its character, every
// other byte as "%XX".
CString EscapeUtf8Bytes(const CString& text)
{
    const CStringA bytes = WideToUtf8String(text);
    CString out;
    for (int i = 0; i < bytes.GetLength(); ++i) {
        const wchar_t byte = static_cast<wchar_t>(static_cast<unsigned char>(bytes.GetString()[i]));
        if (byte >= 0x80 || NeedsEscape(byte))
            AppendEscape(out, byte);
        else
            out += byte;
    }
    return out;
}

} // namespace

CString UrlEncode(const CString& strText)
{
    CString escaped;
    if (strText.GetLength() <= kMaxPlatformUrl && EscapeByPlatform(strText, escaped))
        return escaped;
    return EscapeByCharacter(strText);
}

CString UrlDecode(const CString& strText)
{
    CString decoded;
    if (strText.GetLength() <= kMaxPlatformUrl && UnescapeByPlatform(strText, decoded))
        return decoded;
    return UnescapeByCharacter(strText);
}

CString AddUrlParameter(const CString& strUrl, LPCTSTR pszName, LPCTSTR pszValue, BOOL bEncode)
{
    CString name(pszName != nullptr ? pszName : L"");
    CString value(pszValue != nullptr ? pszValue : L"");
    if (bEncode) {
        name = EscapeUtf8Bytes(name);
        value = EscapeUtf8Bytes(value);
    }
    CString url(strUrl);
    url += strUrl.Find(L'?') >= 0 ? L'&' : L'?';
    url += name;
    url += L'=';
    url += value;
    return url;
}

CString GetUrlParameter(const CString& strUrl, LPCTSTR pszName)
{
    if (strUrl.IsEmpty() || pszName == nullptr || *pszName == 0)
        return CString();
    const CString object = CUrlParts(strUrl).object;

    CStringArray tokens;
    SplitString(tokens, object, TRUE, L"&?");
    const int nameLength = static_cast<int>(wcslen(pszName));
    for (int i = 0; i < tokens.GetSize(); ++i) {
        const CString& token = tokens[i];
        const int at = token.Find(pszName);
        // The rest after the name, its "=" included: callers strip it themselves.
        if (at >= 0)
            return token.Mid(at + nameLength);
    }
    return CString();
}
