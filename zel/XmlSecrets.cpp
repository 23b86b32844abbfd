// Masking of the user's token and of cookies in what the XML code logs.
#include "zel/XmlSecrets.h"

#include "classlib/classlib.h"
#include "zel/xmlhelper.h"

#include <cwctype>

namespace {

// Overwrites the half-open range from start to end in place. The text keeps its length, so indices
// that the callers hold stay valid after masking.
void MaskBetween(CString& text, int start, int end)
{
    for (int i = start; i < end; ++i)
        text.SetAt(i, L'*');
}

bool IsNameChar(wchar_t ch)
{
    // The zero test comes first because wcschr also finds the terminator of its list.
    // MaskAttribute uses the same character set to find the end of an unquoted value.
    return ch && !std::iswspace(ch) && !wcschr(L"<>/=\"'", ch);
}

int SkipBlanks(const CString& text, int at)
{
    while (at < text.GetLength() && std::iswspace(text[at]))
        ++at;
    return at;
}

int SkipName(const CString& text, int at)
{
    while (at < text.GetLength() && IsNameChar(text[at]))
        ++at;
    return at;
}

// One attribute from at on (name, optional "=" and value); masks a token's value. Returns the
// index after it.
int MaskAttribute(CString& text, int at)
{
    const int nameEnd = SkipName(text, at);
    const bool secret = IsTokenName(text.GetString() + at, nameEnd - at);
    int pos = SkipBlanks(text, nameEnd);
    // A name without "=" has no value to mask. When not even a name was read, as at a stray quote,
    // the index still moves on by one; otherwise the loop in MaskTag would never end.
    if (pos >= text.GetLength() || text[pos] != L'=')
        return nameEnd > at ? nameEnd : at + 1;
    pos = SkipBlanks(text, pos + 1);
    if (pos >= text.GetLength())
        return pos;
    int valueStart = pos;
    int valueEnd;
    if (text[pos] == L'"' || text[pos] == L'\'') {
        valueStart = pos + 1;
        valueEnd = text.Find(text[pos], valueStart);
        // A quote that is never closed makes everything up to the end of the text the value. The
        // index returned is then one past the length, which is why MaskTag tests with >= and not
        // with ==.
        if (valueEnd < 0)
            valueEnd = text.GetLength();
        pos = valueEnd + 1;
    } else {
        valueEnd = SkipName(text, pos);
        pos = valueEnd;
    }
    if (secret)
        MaskBetween(text, valueStart, valueEnd);
    return pos;
}

// The tag that starts at the "<" at index at: its attributes masked, and the content of a
// token element up to the next tag. Returns the index after the tag.
int MaskTag(CString& text, int at)
{
    int pos = at + 1;
    const bool closing = pos < text.GetLength() && text[pos] == L'/';
    if (closing)
        ++pos;
    const int nameEnd = SkipName(text, pos);
    // A closing tag never counts as secret, so the text that follows "</token>" is left readable.
    const bool secret = !closing && IsTokenName(text.GetString() + pos, nameEnd - pos);
    pos = nameEnd;
    for (;;) {
        pos = SkipBlanks(text, pos);
        if (pos >= text.GetLength())
            return pos;
        if (text[pos] == L'>')
            break;
        // The index of the new "<" is returned, not the one after it, so MaskTokenText goes on
        // with the tag that starts there.
        if (text[pos] == L'<')
            return pos;   // a cut tag
        if (text[pos] == L'/') {
            ++pos;
            continue;
        }
        pos = MaskAttribute(text, pos);
    }
    // "<token/>" has no content; without this test the text after it would be masked up to the
    // next tag.
    const bool empty = text[pos - 1] == L'/';
    ++pos;
    if (secret && !empty) {
        // "<token>abc</token>" becomes "<token>***</token>". With no further tag the rest of the
        // text is masked, which covers an answer that was cut off.
        const int next = text.Find(L'<', pos);
        MaskBetween(text, pos, next < 0 ? text.GetLength() : next);
    }
    return pos;
}

// Markup that holds no attributes: comments, CDATA, declarations, instructions.
bool IsOtherMarkup(const CString& text, int at)
{
    return at + 1 < text.GetLength() && (text[at + 1] == L'!' || text[at + 1] == L'?');
}

void MaskTokenText(CString& text)
{
    for (int at = text.Find(L'<'); at >= 0 && at < text.GetLength(); at = text.Find(L'<', at)) {
        if (IsOtherMarkup(text, at)) {
            // Only the "<" is stepped over, not the whole markup, so tags written inside a comment
            // or a CDATA section are still found and masked.
            ++at;
            continue;
        }
        at = MaskTag(text, at);
    }
}

bool MaskNodeText(IXMLDOMNode* node)
{
    CComBSTR text;
    if (FAILED(node->get_text(&text)))
        return false;
    // Writes as many asterisks as the text had characters. A failure is reported and not ignored,
    // so that the caller can withhold the document.
    return SUCCEEDED(node->put_text(CComBSTR(CString(L'*', static_cast<int>(text.Length())))));
}

bool IsTokenNode(IXMLDOMNode* node)
{
    CComBSTR name;
    if (FAILED(node->get_nodeName(&name)) || !name)
        return false;
    return IsTokenName(name, static_cast<int>(name.Length()));
}

bool MaskTokenAttributes(IXMLDOMNode* element)
{
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    // A node without an attribute map has nothing to mask, which counts as success.
    if (FAILED(element->get_attributes(&attributes)) || !attributes)
        return true;
    for (;;) {
        CComPtr<IXMLDOMNode> attribute;
        if (FAILED(attributes->nextNode(&attribute)))
            return false;
        if (!attribute)
            return true;
        if (IsTokenNode(attribute) && !MaskNodeText(attribute))
            return false;
    }
}

} // namespace

bool IsTokenName(LPCWSTR qualifiedName, int length)
{
    if (!qualifiedName || length <= 0)
        return false;
    // Walks back to the last colon: for "x:token" with length 7 start stops at 2, and "token" is
    // compared.
    int start = length;
    while (start > 0 && qualifiedName[start - 1] != L':')
        --start;
    const CString local(qualifiedName + start, length - start);
    // The frob is exchanged for a token, so it is as secret as one.
    return local.CompareNoCase(L"token") == 0 || local.CompareNoCase(L"auth_token") == 0 ||
           local.CompareNoCase(L"frob") == 0;
}

void MaskTokenParameters(CString& text)
{
    CString lower(text);
    lower.MakeLower();
    // Matches are found in the lower-case copy but applied to the original, so the positions agree
    // only while both have the same length.
    if (lower.GetLength() != text.GetLength())
        return;
    for (LPCWSTR name : {L"auth_token=", L"frob="}) {
        const int nameChars = static_cast<int>(wcslen(name));
        for (int at = lower.Find(name); at >= 0; at = lower.Find(name, at + 1)) {
            // "myfrob=" is another parameter; only a whole name counts.
            if (at > 0 && (std::iswalnum(text[at - 1]) || text[at - 1] == L'_'))
                continue;
            int end = at + nameChars;
            // The value ends at a delimiter of a URL, of markup or of plain text: "frob=abc&x=1"
            // becomes "frob=***&x=1".
            while (end < text.GetLength() && !wcschr(L"&#\"'<>; \t\r\n", text[end]))
                ++end;
            MaskBetween(text, at + nameChars, end);
        }
    }
}

void MaskAnswerText(CString& text)
{
    // The first pass handles markup; the second catches parameters in URLs that stand in ordinary
    // element text or in attributes with other names.
    MaskTokenText(text);
    MaskTokenParameters(text);
}

CString MaskedAnswerText(const CString& text)
{
    CString masked(text);
    MaskAnswerText(masked);
    return masked;
}

void MaskCookieHeaders(CString& headers)
{
    int lineStart = 0;
    while (lineStart < headers.GetLength()) {
        int lineEnd = headers.Find(L'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = headers.GetLength();
        const int colon = headers.Find(L':', lineStart);
        // The search for the colon runs past the line end, so a colon found there belongs to a
        // later header and this line is skipped.
        if (colon > lineStart && colon < lineEnd) {
            CString name = headers.Mid(lineStart, colon - lineStart);
            name.Trim();
            const bool setCookie = name.CompareNoCase(L"Set-Cookie") == 0 || name.CompareNoCase(L"Set-Cookie2") == 0;
            if (setCookie || name.CompareNoCase(L"Cookie") == 0) {
                bool inValue = false;
                bool done = false;
                for (int i = colon + 1; i < lineEnd && !done; ++i) {
                    const wchar_t ch = headers[i];
                    if (ch == L';') {
                        inValue = false;
                        // "Set-Cookie: id=abc; Path=/" becomes "Set-Cookie: id=***; Path=/", while
                        // in "Cookie: a=1; b=2" both values are masked because the scan goes on
                        // after the semicolon.
                        done = setCookie;   // the rest are the cookie's attributes
                    } else if (ch == L'=' && !inValue) {
                        // Only the first "=" separates name and value; later ones, as in padded
                        // Base64, are masked as part of the value.
                        inValue = true;
                    } else if (inValue && ch != L'\r') {
                        headers.SetAt(i, L'*');
                    }
                }
            }
        }
        lineStart = lineEnd + 1;
    }
}

// Masks in place and stops at the first failure, so after false the document may be masked in part
// and must not be logged. The document passed in should be a copy, since the masked values are
// lost.
bool MaskTokenNodes(IXMLDOMDocument* document)
{
    // Every element, whatever its namespace: the name is compared here, not by the parser.
    CComPtr<IXMLDOMNodeList> elements;
    if (FAILED(document->getElementsByTagName(CComBSTR(L"*"), &elements)) || !elements)
        return false;
    for (;;) {
        CComPtr<IXMLDOMNode> element;
        if (FAILED(elements->nextNode(&element)))
            return false;
        if (!element)
            return true;
        if (!MaskTokenAttributes(element))
            return false;
        if (IsTokenNode(element) && !MaskNodeText(element))
            return false;
    }
}
