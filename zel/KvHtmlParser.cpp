#include "zel/KvHtmlParser.h"

#include "classlib/KvHostCall.h"
#include "logging/basic_log.h"
#include "zel/xmlhelper.h"

#include <cwctype>

namespace {

constexpr LPCWSTR kXmlDeclaration = L"<?xml version='1.0' encoding='utf-8' ?>%s";

// A read BSTR property as text; FALSE when the call fails or gives NULL.
template <class Getter>
BOOL ReadText(Getter&& get, CString& text)
{
    CComBSTR value;
    if (FAILED(get(&value)) || !value)
        return FALSE;
    text = BstrToCString(value);
    return TRUE;
}

CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

// Step 2 of the conversion: quotes made single.
void MakeQuotesSingle(CString& html)
{
    html.Replace(L'"', L'\'');
}

// Step 3: the first INPUT tag (exact case) closed with "/" before its ">".
void CloseFirstInput(CString& html)
{
    const int input = html.Find(L"INPUT");
    if (input < 0)
        return;
    const int end = html.Find(L'>', input);
    if (end > 0 && html[end - 1] != L'/')
        html.Insert(end, L'/');
}

// Step 4: a single quote after each "=" that lacks one, and before the nearest following blank,
// "/" or ">" unless one stands there already.
void QuoteAttributeValues(CString& html)
{
    int position = 0;
    for (;;) {
        const int equals = html.Find(L'=', position);
        if (equals < 0)
            return;
        if (equals + 1 < html.GetLength() && html[equals + 1] == L'\'') {
            position = equals + 1;
            continue;
        }
        html.Insert(equals + 1, L'\'');
        const int quote = equals + 1;
        int end = -1;
        for (const wchar_t stop : {L' ', L'/', L'>'}) {
            const int at = html.Find(stop, quote);
            if (at >= 0 && (end < 0 || at < end))
                end = at;
        }
        if (end < 0)
            return;
        if (html[end - 1] != L'\'')
            html.Insert(end, L'\'');
        position = end + 1;
    }
}

bool EqualsNoCase(const CString& text, LPCWSTR word)
{
    return text.CompareNoCase(word) == 0;
}

// One attribute of a tag: its name and where its value stands (without quotes).
struct Attribute {
    CString name;
    int valueStart;
    int valueEnd;
};

bool IsTagSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f';
}

// Reads the next attribute of a tag from position on; FALSE at the tag's end.
BOOL NextAttribute(const CString& html, int& position, int tagEnd, Attribute& attribute)
{
    while (position < tagEnd && (IsTagSpace(html[position]) || html[position] == L'/'))
        ++position;
    if (position >= tagEnd)
        return FALSE;
    const int nameStart = position;
    while (position < tagEnd && !IsTagSpace(html[position]) && html[position] != L'=' && html[position] != L'/')
        ++position;
    attribute.name = html.Mid(nameStart, position - nameStart);
    attribute.valueStart = attribute.valueEnd = position;
    while (position < tagEnd && IsTagSpace(html[position]))
        ++position;
    if (position >= tagEnd || html[position] != L'=')
        return TRUE;
    ++position;
    while (position < tagEnd && IsTagSpace(html[position]))
        ++position;
    if (position < tagEnd && (html[position] == L'"' || html[position] == L'\'')) {
        const wchar_t quote = html[position++];
        attribute.valueStart = position;
        while (position < tagEnd && html[position] != quote)
            ++position;
        attribute.valueEnd = position;
        if (position < tagEnd)
            ++position;
        return TRUE;
    }
    attribute.valueStart = position;
    while (position < tagEnd && !IsTagSpace(html[position]) && html[position] != L'>')
        ++position;
    attribute.valueEnd = position;
    return TRUE;
}

// The end of the tag that starts at start: its ">" outside quotes, or the text's end.
int TagEnd(const CString& html, int start)
{
    wchar_t quote = 0;
    for (int i = start; i < html.GetLength(); ++i) {
        const wchar_t c = html[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (c == L'>') {
            return i;
        }
    }
    return html.GetLength();
}

// Masks the value of one INPUT tag between start and tagEnd when its type is password or hidden.
void MaskInputTag(CString& html, int start, int tagEnd)
{
    bool secret = false;
    int valueStart = -1;
    int valueEnd = -1;
    int position = start;
    Attribute attribute;
    while (NextAttribute(html, position, tagEnd, attribute)) {
        const CString value = html.Mid(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
        if (EqualsNoCase(attribute.name, L"type"))
            secret = EqualsNoCase(Trimmed(value), L"password") || EqualsNoCase(Trimmed(value), L"hidden");
        else if (EqualsNoCase(attribute.name, L"value")) {
            valueStart = attribute.valueStart;
            valueEnd = attribute.valueEnd;
        }
    }
    for (int i = valueStart; secret && i >= 0 && i < valueEnd; ++i)
        html.SetAt(i, L'*');
}

void LogMasked(const CString& html)
{
    LOG_WRITE(CKvHtmlParser::MaskSecretInputValues(html));
}

} // namespace

BOOL GetBrowserDocument(IWebBrowser2* browser, IDispatch** out)
{
    if (!browser || !out)
        return FALSE;
    IDispatch* document = nullptr;
    if (FAILED(browser->get_Document(&document)) || !document)
        return FALSE;
    *out = document;
    return TRUE;
}

CKvHtmlParser::CKvHtmlParser(IDispatch* document) : m_pDocument(document) {}

CKvHtmlParser::~CKvHtmlParser() = default;

template <class Visit>
BOOL CKvHtmlParser::Walk(bool forms, Visit&& visit) const
{
    CComQIPtr<IHTMLDocument2> document(m_pDocument.p);
    if (!document)
        return FALSE;
    CComPtr<IHTMLElementCollection> elements;
    const HRESULT hr = forms ? document->get_forms(&elements) : document->get_all(&elements);
    LONG length = 0;
    if (FAILED(hr) || !elements || FAILED(elements->get_length(&length)))
        return FALSE;
    for (LONG i = 0; i < length; ++i) {
        VARIANT index;
        ::VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        CComPtr<IDispatch> item;
        if (FAILED(elements->item(index, index, &item)))
            return FALSE;
        const CComQIPtr<IHTMLElement> element(item.p);
        if (!element)
            continue;
        switch (visit(element.p)) {
        case Step::Found: return TRUE;
        case Step::Stop: return FALSE;
        case Step::Next: break;
        }
    }
    return FALSE;
}

BOOL CKvHtmlParser::FindElementById(const CString& id, IHTMLElement** out) const
{
    if (id.IsEmpty() || !out)
        return FALSE;
    return Walk(false, [&](IHTMLElement* element) {
        CString elementId;
        if (!ReadText([&](BSTR* value) { return element->get_id(value); }, elementId) ||
            elementId.CompareNoCase(id) != 0)
            return Step::Next;
        element->AddRef();
        *out = element;
        return Step::Found;
    });
}

BOOL CKvHtmlParser::GetHtmlByClassName(const CString& className, CString& out) const
{
    if (className.IsEmpty())
        return FALSE;
    return Walk(false, [&](IHTMLElement* element) {
        CString name;
        CString html;
        if (!ReadText([&](BSTR* value) { return element->get_className(value); }, name) || name != className ||
            !ReadText([&](BSTR* value) { return element->get_innerHTML(value); }, html))
            return Step::Next;
        out = Trimmed(html);
        if (!ReadText([&](BSTR* value) { return element->get_outerHTML(value); }, html))
            return Step::Next;
        out = Trimmed(html);
        LogMasked(out);
        return Step::Found;
    });
}

BOOL CKvHtmlParser::GetInnerHtmlById(const CString& id, CString& out) const
{
    if (id.IsEmpty())
        return FALSE;
    return Walk(false, [&](IHTMLElement* element) {
        CString elementId;
        CString html;
        if (!ReadText([&](BSTR* value) { return element->get_id(value); }, elementId) || elementId != id ||
            !ReadText([&](BSTR* value) { return element->get_innerHTML(value); }, html))
            return Step::Next;
        CString lower = html;
        lower.MakeLower();
        if (lower.Find(id) < 0)
            return Step::Next;
        out = Trimmed(html);
        LogMasked(out);
        return Step::Found;
    });
}

BOOL CKvHtmlParser::GetFormHtmlContaining(const CString& text, CString& out) const
{
    if (text.IsEmpty())
        return FALSE;
    return Walk(true, [&](IHTMLElement* form) {
        CString html;
        if (!ReadText([&](BSTR* value) { return form->get_innerHTML(value); }, html))
            return Step::Stop;
        if (html.Find(text) < 0)
            return Step::Next;
        out = Trimmed(html);
        return Step::Found;
    });
}

HRESULT CKvHtmlParser::ConvertHTMLToXML(CString html, IXMLDOMDocument** out)
{
    if (html.IsEmpty() || !out)
        return E_FAIL;
    return KvHostCall([&] {
        MakeQuotesSingle(html);
        CloseFirstInput(html);
        QuoteAttributeValues(html);
        CString text;
        text.Format(kXmlDeclaration, static_cast<LPCWSTR>(html));
        CString message;
        message.Format(L"CKvHtmlParser::ConvertHTMLToXML:\n%s", static_cast<LPCWSTR>(MaskSecretInputValues(text)));
        LOG_WRITE(message);

        CComPtr<IXMLDOMDocument> document;
        HRESULT hr = CreateXmlDocument(document);
        if (FAILED(hr))
            return hr;
        PrepareXmlDocument(document);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        hr = LoadXmlText(document, text, &loaded);
        if (FAILED(hr) || loaded != VARIANT_TRUE) {
            LOG_WRITE(GetXmlParseErrorText(document));
            return FAILED(hr) ? hr : S_FALSE;
        }
        *out = document.Detach();
        return S_OK;
    });
}

CString CKvHtmlParser::MaskSecretInputValues(const CString& html)
{
    CString masked = html;
    CString lower = html;
    lower.MakeLower();
    for (int start = lower.Find(L"<input"); start >= 0; start = lower.Find(L"<input", start + 1)) {
        const int tagEnd = TagEnd(masked, start);
        MaskInputTag(masked, start + 6, tagEnd);
    }
    return masked;
}
