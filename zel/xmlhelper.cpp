/*
 * Creates, loads, queries and logs MSXML documents, and turns a finished HTTP request into one. An
 * answer passes through GetResponseXml: its bytes are checked for size, completeness and a DTD,
 * then the component's own document is taken if it is good, and otherwise the answer text is
 * parsed here, if need be a second time with ampersands escaped. Loading and logging share
 * PrepareXmlDocument, which must run before a document is loaded for its parser settings to apply.
 * Logging works on a masked, indented copy. Most failures leave as CKvZELException pointers, while
 * some helpers return an HRESULT or an empty string instead.
 */
#include "zel/xmlhelper.h"

#include "app/CKvZELException.h"
#include "classlib/classlib.h"
#include "logging/basic_log.h"
#include "logging/C_BasicLog_Scope.h"
#include "logging/C_BasicLog_Secrets.h"
#include "res/resource.h"
#include "zel/CWideToAnsi.h"
#include "zel/KvComCreate.h"
#include "zel/KvGlobal.h"
#include "zel/KvXmlLimits.h"
#include "zel/XmlSecrets.h"

#include <algorithm>
#include <urlmon.h>
#include <vector>

namespace {

const wchar_t kSourceFile[] = L"xmlhelper";

// The exception is thrown as a pointer, so handlers catch CException* and call Delete on it, as
// the log functions here do.
[[noreturn]] void ThrowXmlFailure(int line, HRESULT hr)
{
    throw new CKvZELException(kSourceFile, line, hr, IDS_XML_READ_FAILED);
}

void ThrowIfFailed(HRESULT hr, int line)
{
    if (FAILED(hr))
        ThrowXmlFailure(line, hr);
}

// A failed call, or one that succeeded without handing out the object asked for.
void ThrowIfMissing(HRESULT hr, const void* object, int line)
{
    // A success code with a null object is turned into E_POINTER, so that the exception never
    // carries a code that means success.
    if (FAILED(hr) || !object)
        ThrowXmlFailure(line, FAILED(hr) ? hr : E_POINTER);
}

LPCWSTR TextOf(BSTR text)
{
    return text ? text : L"";
}

void SetBoolProperty(IXMLDOMDocument2* document, LPCWSTR name, bool value, int line)
{
    ThrowIfFailed(document->setProperty(CComBSTR(name), CComVariant(value)), line);
}

void SetTextProperty(IXMLDOMDocument2* document, LPCWSTR name, LPCWSTR value, int line)
{
    ThrowIfFailed(document->setProperty(CComBSTR(name), CComVariant(value)), line);
}

bool HasDocumentElement(IXMLDOMDocument* document)
{
    CComPtr<IXMLDOMElement> root;
    return SUCCEEDED(document->get_documentElement(&root)) && root;
}

bool HasDoctype(IXMLDOMDocument* document)
{
    CComPtr<IXMLDOMDocumentType> doctype;
    // MSXML answers S_FALSE with a null pointer when there is no doctype, so SUCCEEDED alone would
    // not tell the two cases apart.
    return document->get_doctype(&doctype) == S_OK && doctype;
}

void LogDtdRefused()
{
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"XML with a document type declaration refused");
}

CString Utf8ToCString(const CStringA& bytes)
{
    CString text;
    const int size = bytes.GetLength();
    // The byte count is passed explicitly, so the computed length holds no terminator. Empty input
    // and a failed conversion both give an empty string.
    const int length = size > 0 ? ::MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0) : 0;
    if (length <= 0)
        return text;
    ::MultiByteToWideChar(CP_UTF8, 0, bytes, size, text.GetBufferSetLength(length), length);
    text.ReleaseBuffer(length);
    return text;
}

// What the log takes of one document or answer text: a huge answer must not flood it.
constexpr int kMaxLoggedLines = 1000;
constexpr int kMaxLoggedTextChars = 3000;   // within one log line

// Counts as WriteLines does: "a\nb" is two lines, and "a\n" is one because nothing follows the
// line feed.
int CountLines(const wchar_t* text)
{
    int count = 0;
    for (; *text; ++count) {
        const wchar_t* end = wcschr(text, L'\n');
        text = end ? end + 1 : text + wcslen(text);
    }
    return count;
}

// Writes the text line by line; a line feed ends a line, a carriage return before it is part
// of the line end. Lines longer than the log takes in one piece are split. After
// kMaxLoggedLines lines only the number of the others is written.
void WriteLines(C_BasicLog_Log* log, int level, LPCWSTR text)
{
    constexpr int kPiece = 4095;
    const wchar_t* line = text;
    for (int written = 0; *line; ++written) {
        if (written == kMaxLoggedLines) {
            BasicLog_Write(log, level, L"... %d more lines not logged", CountLines(line));
            return;
        }
        const wchar_t* end = wcschr(line, L'\n');
        const wchar_t* next = end ? end + 1 : line + wcslen(line);
        // The last line may lack a line feed; end and next then both point at the terminator,
        // which ends the loop after this line.
        if (!end)
            end = next;
        if (end > line && end[-1] == L'\r')
            --end;
        const int length = static_cast<int>(end - line);
        // An empty line is written as well, so that the log keeps the blank lines of the text.
        if (length == 0)
            BasicLog_Write(log, level, L"%s", L"");
        if (length <= kPiece) {
            if (length > 0)
                BasicLog_Write(log, level, L"%s", CString(line, length).GetString());
        } else {
            // Masked whole before the cut: a held value across it would be whole in no piece.
            CString whole(line, length);
            C_BasicLog_Secrets::Mask(whole);
            // A line of 10000 characters is written as pieces of 4095, 4095 and 1810. The pieces
            // count as one line towards kMaxLoggedLines.
            for (int done = 0; done < length; done += kPiece)
                BasicLog_Write(log, level, L"%s", whole.Mid(done, std::min(kPiece, length - done)).GetString());
        }
        line = next;
    }
}

// The answer text as the failure line shows it: masked, and cut when it is long. The start of
// a held value that the cut goes through is masked with the rest of it out of sight.
CString LoggedAnswerText(const CString& text)
{
    if (text.GetLength() <= kMaxLoggedTextChars)
        return MaskedAnswerText(text);
    // A text of 3500 characters is shown as its first 3000, followed by " ... (500 more
    // characters)". The note is added after masking, so masking cannot alter it.
    CString rest;
    rest.Format(L" ... (%d more characters)", text.GetLength() - kMaxLoggedTextChars);
    CString shown = text.Left(kMaxLoggedTextChars);
    C_BasicLog_Secrets::MaskCut(shown);
    return MaskedAnswerText(shown) + rest;
}

// The LOG_WRITE_XML form of the log writes documents through here.
void WriteXmlToLog(C_BasicLog_Log* log, int level, LPCWSTR title, IUnknown* document)
{
    try {
        CComPtr<IXMLDOMDocument> xml;
        // A null document, or an object that is not an XML document, leaves xml null;
        // LogXmlDocument then writes its line about missing content.
        if (document)
            document->QueryInterface(&xml);
        LogXmlDocument(log, level, title, xml, L"    ");
    } catch (CException* e) {
        e->Delete();   // a log call never fails its caller
    }
}

// The initialiser runs for its side effect: it registers the writer during static initialisation,
// and the comma operator only supplies a value for the constant.
const bool g_xmlWriterInstalled = (BasicLog_SetXmlWriter(&WriteXmlToLog), true);

} // namespace

UINT EscapeXmlText(CString& text)
{
    // The ampersand has to go first, because the other replacements bring in ampersands of their
    // own: "<" would otherwise end up as "&#38;#60;". Text that is already escaped gets escaped
    // again, so call this once per text. The result is the number of characters replaced, 2 for
    // "a<b&c".
    UINT count = text.Replace(L"&", L"&#38;");
    count += text.Replace(L"<", L"&#60;");
    count += text.Replace(L">", L"&#62;");
    count += text.Replace(L"\"", L"&#34;");
    count += text.Replace(L"'", L"&apos;");
    return count;
}

CStringA WideToUtf8String(LPCWSTR text)
{
    CStringA bytes;
    if (!text || !*text)
        return bytes;
    // With -1 as the length the size includes the terminator, so 1 means no text at all and 0
    // means failure. The string is later released with size - 1 to leave the terminator out of its
    // length.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return bytes;
    if (::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.GetBuffer(size), size, nullptr, nullptr) != size) {
        // A failed conversion gives an empty string, never half-written bytes.
        bytes.ReleaseBuffer(0);
        return bytes;
    }
    bytes.ReleaseBuffer(size - 1);
    return bytes;
}

CStringA AnsiToUtf8String(const char* text)
{
    if (!text || !*text)
        return CStringA();
    // There is no direct conversion between two code pages, so the text goes through UTF-16. What
    // the bytes mean depends on the ANSI code page of the system.
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1)
        return CStringA();
    CString wide;
    if (::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.GetBufferSetLength(size), size) != size)
        return CStringA();
    wide.ReleaseBuffer(size - 1);
    return WideToUtf8String(wide);
}

CString BstrToCString(BSTR text)
{
    // A null BSTR is a valid empty string. wcslen ends the copy at the first zero character, even
    // if the BSTR is longer.
    return text ? CString(static_cast<LPCWSTR>(text), static_cast<int>(wcslen(text))) : CString();
}

HRESULT CreateXmlDocument(CComPtr<IXMLDOMDocument>& document)
{
    return CoCreateCOMObject(document, GetDomDocumentProgIds());
}

void PrepareXmlDocument(IXMLDOMDocument* document, LPCWSTR selectionNamespaces)
{
    if (!document)
        ThrowXmlFailure(__LINE__, E_POINTER);
    CComPtr<IXMLDOMDocument2> document2;
    if (FAILED(document->QueryInterface(&document2)) || !document2)
        return;
    SetBoolProperty(document2, L"NewParser", true, __LINE__);
    // Answers come from the network: no DTD, so that entity expansion cannot exhaust memory.
    SetBoolProperty(document2, L"ProhibitDTD", true, __LINE__);
    // Loading has to be synchronous: the callers look at the result flag and the document right
    // after load returns.
    ThrowIfFailed(document2->put_async(VARIANT_FALSE), __LINE__);
    ThrowIfFailed(document2->put_validateOnParse(VARIANT_FALSE), __LINE__);
    // Keeps the parser from fetching external files that a document names.
    ThrowIfFailed(document2->put_resolveExternals(VARIANT_FALSE), __LINE__);
    // Blanks count as content in documents loaded this way. LogXmlDocument switches this off again
    // for its copy.
    ThrowIfFailed(document2->put_preserveWhiteSpace(VARIANT_TRUE), __LINE__);
    // Prefixes in an XPath query are resolved through SelectionNamespaces, not through the
    // declarations in the document, so a caller that queries by prefix has to pass them here.
    if (selectionNamespaces && *selectionNamespaces) {
        SetTextProperty(document2, L"SelectionLanguage", L"XPath", __LINE__);
        SetTextProperty(document2, L"SelectionNamespaces", selectionNamespaces, __LINE__);
    }
}

HRESULT LoadXmlText(IXMLDOMDocument* document, LPCWSTR text, VARIANT_BOOL* loaded)
{
    // The flag is cleared before any return, so it is never left undefined.
    if (loaded)
        *loaded = VARIANT_FALSE;
    if (!document || !loaded)
        return E_POINTER;
    if (!text)
        text = L"";
    if (XmlTextDeclaresDtd(text, wcslen(text))) {
        LogDtdRefused();
        // A refused text gives S_FALSE, which passes SUCCEEDED; callers must therefore test the
        // loaded flag as well as the result.
        return S_FALSE;
    }
    return document->loadXML(CComBSTR(text), loaded);
}

void LoadXmlFromBuffer(IXMLDOMDocument* document, const BYTE* data, int size)
{
    // Null data is accepted only together with size 0. The order of these checks matters: the cast
    // to unsigned below relies on a negative size having been rejected.
    if (!document || (!data && size > 0))
        ThrowXmlFailure(__LINE__, E_POINTER);
    if (size < 0)
        ThrowXmlFailure(__LINE__, E_INVALIDARG);
    if (static_cast<ULONGLONG>(size) > GetXmlLimits().maxAnswerBytes)
        ThrowXmlFailure(__LINE__, kXmlTooLargeResult);
    // The scan comes before the parser gets the bytes, so a refused document costs no parsing.
    if (XmlBytesDeclareDtd(data, static_cast<size_t>(size))) {
        LogDtdRefused();
        ThrowXmlFailure(__LINE__, E_FAIL);
    }

    CComPtr<IStream> stream;
    // TRUE makes the stream own its memory, which is freed with the last reference to it.
    HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ThrowIfFailed(hr, __LINE__);
    if (!stream)
        ThrowXmlFailure(__LINE__, E_POINTER);
    ULONG written = 0;
    ThrowIfFailed(stream->Write(data, static_cast<ULONG>(size), &written), __LINE__);
    if (written < static_cast<ULONG>(size))
        ThrowXmlFailure(__LINE__, E_OUTOFMEMORY);
    // Writing leaves the position at the end; without going back to the start the parser would
    // find nothing to read.
    LARGE_INTEGER start = {};
    ThrowIfFailed(stream->Seek(start, STREAM_SEEK_SET, nullptr), __LINE__);

    VARIANT_BOOL loaded = VARIANT_FALSE;
    ThrowIfFailed(document->load(CComVariant(static_cast<IUnknown*>(stream)), &loaded), __LINE__);
    // A document that is not well-formed makes load return S_FALSE, which ThrowIfFailed lets
    // through, so the flag decides.
    if (loaded != VARIANT_TRUE)
        ThrowXmlFailure(__LINE__, E_FAIL);
    if (HasDoctype(document)) {
        // An encoding the byte scan does not know; the document is not handed on.
        LogDtdRefused();
        VARIANT_BOOL cleared;
        // The caller still holds this document object. Loading an empty text drops the refused
        // content before the exception leaves.
        document->loadXML(CComBSTR(L""), &cleared);
        ThrowXmlFailure(__LINE__, E_FAIL);
    }
}

// Returns the trimmed text of the first match and E_FAIL when nothing matches; out is changed only
// on success.
HRESULT SelectXmlValue(IXMLDOMNode* node, LPCWSTR xpath, CString& out)
{
    if (!node || !xpath)
        return E_POINTER;
    CComPtr<IXMLDOMDocument2> document;
    if (SUCCEEDED(node->QueryInterface(&document)) && document) {
        // Only a document node has this property, so for other nodes the language set on their
        // document applies. The setting stays in force after the call.
        const HRESULT hr = document->setProperty(CComBSTR(L"SelectionLanguage"), CComVariant(L"XPath"));
        if (FAILED(hr))
            return hr;
    }
    CComPtr<IXMLDOMNode> found;
    HRESULT hr = node->selectSingleNode(CComBSTR(xpath), &found);
    if (FAILED(hr))
        return hr;
    if (!found)
        return E_FAIL;
    CComVariant value;
    hr = found->get_nodeTypedValue(&value);
    if (FAILED(hr))
        return hr;
    // An element with a declared data type can yield a number or a date, which is converted to
    // text here.
    if (value.vt != VT_BSTR && FAILED(value.ChangeType(VT_BSTR)))
        return E_FAIL;
    out = BstrToCString(value.bstrVal);
    out.Trim();
    return S_OK;
}

CString GetXmlValue(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultValue)
{
    CString value;
    // The default stands in for a failure or a missing node only; a node that exists but is empty
    // gives an empty string.
    if (SelectXmlValue(node, xpath, value) == S_OK)
        return value;
    return CString(defaultValue);
}

CString GetXmlParseErrorText(IXMLDOMDocument* document)
{
    CString text;
    if (!document)
        return text;
    try {
        CComPtr<IXMLDOMParseError> error;
        if (FAILED(document->get_parseError(&error)) || !error)
            return text;
        CComBSTR reason, source;
        long code = 0, line = 0, position = 0;
        error->get_reason(&reason);
        // A value that cannot be read is shown as 0, so one failing property does not cost the
        // whole message.
        if (FAILED(error->get_errorCode(&code)))
            code = 0;
        if (FAILED(error->get_line(&line)))
            line = 0;
        if (FAILED(error->get_linepos(&position)))
            position = 0;
        error->get_srcText(&source);
        text.Format(L"%s\n\tCode = 0x%x\n\tSource = Line : %ld; Char : %ld\nText: \n%s",
                    TextOf(reason), code, line, position, TextOf(source));
    } catch (CException* e) {
        e->Delete();
        // On an exception the result is empty and not a partly built message.
        text.Empty();
    }
    return text;
}

void LogXmlParseError(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMParseError* error)
{
    if (!error)
        return;
    C_BasicLog_Scope scope(level, log, L"%s", title ? title : L"");

    CComBSTR url, reason, source;
    long code = -1, filePosition = -1, line = -1, linePosition = -1;
    // Each property is read on its own and logged with its result code, so a failure shows up in
    // the log and the remaining lines are still written. Numbers that could not be read appear as
    // -1.
    HRESULT hr = error->get_url(&url);
    CString shownUrl(TextOf(url));
    MaskTokenParameters(shownUrl);
    BasicLog_Write(log, level, L"URL:               %s (hres=0x%08lx)", static_cast<LPCWSTR>(shownUrl), hr);
    hr = error->get_errorCode(&code);
    BasicLog_Write(log, level, L"Error code:        0x%08lx (hres=0x%08lx)", FAILED(hr) ? -1L : code, hr);
    hr = error->get_reason(&reason);
    BasicLog_Write(log, level, L"Reason:            %s (hres=0x%08lx)", TextOf(reason), hr);
    hr = error->get_filepos(&filePosition);
    BasicLog_Write(log, level, L"Stream position:   %ld (hres=0x%08lx)", FAILED(hr) ? -1L : filePosition, hr);
    hr = error->get_line(&line);
    BasicLog_Write(log, level, L"Error line:        %ld (hres=0x%08lx)", FAILED(hr) ? -1L : line, hr);
    hr = error->get_linepos(&linePosition);
    BasicLog_Write(log, level, L"Error pos in line: %ld (hres=0x%08lx)", FAILED(hr) ? -1L : linePosition, hr);
    // The source line is a piece of the answer and may be the whole of it when it has no line
    // breaks, so it is masked and cut like the answer text.
    hr = error->get_srcText(&source);
    BasicLog_Write(log, level, L"Text of line:      %s (hres=0x%08lx)",
                   LoggedAnswerText(CString(TextOf(source))).GetString(), hr);
}

// Works from the innermost elements outwards. With a unit of two blanks "<a><b/></a>" becomes
// three lines: "<a>", "<b/>" indented by two blanks, and "</a>". The text nodes are really
// inserted, so use it only on a document whose blanks do not matter. The depth is back at its old
// value on return, but not after an exception.
void IndentXmlNode(IXMLDOMNode* node, LPCWSTR indentUnit, int* depth)
{
    if (!node || !depth)
        ThrowXmlFailure(__LINE__, E_POINTER);
    if (!indentUnit)
        indentUnit = L"";

    // The children are taken first: indenting them inserts text nodes into this node.
    CComPtr<IXMLDOMNodeList> children;
    HRESULT hr = node->get_childNodes(&children);
    ThrowIfMissing(hr, children, __LINE__);
    ThrowIfFailed(children->reset(), __LINE__);
    // childNodes is a live list, so the elements are collected before the recursion inserts text
    // nodes next to them. Holding references keeps them valid meanwhile.
    std::vector<CComPtr<IXMLDOMNode>> elements;
    for (;;) {
        CComPtr<IXMLDOMNode> child;
        ThrowIfFailed(children->nextNode(&child), __LINE__);
        if (!child)
            break;
        CComPtr<IXMLDOMElement> element;
        // Only elements are put on lines of their own; text and comments stay where they are.
        if (SUCCEEDED(child->QueryInterface(&element)) && element)
            elements.push_back(child);
    }
    for (const CComPtr<IXMLDOMNode>& element : elements) {
        ++*depth;
        IndentXmlNode(element, indentUnit, depth);
        --*depth;
    }

    // A line feed and one unit per level, within 4,000 characters of units.
    constexpr int kBufferChars = 4096;
    constexpr int kMaxUnitChars = 4000;
    const int unitLength = static_cast<int>(wcslen(indentUnit));
    CString indent(L"\n");
    for (int units = 0; units < *depth; ++units) {
        // Bounds the indentation of very deep documents: with a unit of four characters at most
        // 1001 units are added, which makes 4005 characters with the line feed. Deeper levels all
        // get that same indentation.
        if (units * unitLength > kMaxUnitChars || indent.GetLength() + unitLength >= kBufferChars)
            break;
        indent += indentUnit;
    }

    CComPtr<IXMLDOMDocument> owner;
    hr = node->get_ownerDocument(&owner);
    ThrowIfMissing(hr, owner, __LINE__);
    CComPtr<IXMLDOMNode> parent;
    hr = node->get_parentNode(&parent);
    ThrowIfFailed(hr, __LINE__);
    CComPtr<IXMLDOMElement> parentElement;
    // The parent of the root is the document itself, which cannot hold text nodes, so nothing is
    // inserted before the root.
    if (parent && SUCCEEDED(parent->QueryInterface(&parentElement)) && parentElement) {
        CComPtr<IXMLDOMText> before;
        hr = owner->createTextNode(CComBSTR(indent), &before);
        ThrowIfMissing(hr, before, __LINE__);
        CComPtr<IXMLDOMNode> inserted;
        ThrowIfFailed(parent->insertBefore(before, CComVariant(static_cast<IUnknown*>(node)), &inserted), __LINE__);
    }
    // Only an element with child elements gets a line break before its closing tag; "<b>text</b>"
    // stays on one line and its text unchanged.
    if (!elements.empty()) {
        CComPtr<IXMLDOMText> closing;
        hr = owner->createTextNode(CComBSTR(indent), &closing);
        ThrowIfMissing(hr, closing, __LINE__);
        CComPtr<IXMLDOMNode> appended;
        ThrowIfFailed(node->appendChild(closing, &appended), __LINE__);
    }
}

void IndentXmlDocument(IXMLDOMDocument* document, LPCWSTR indentUnit)
{
    if (!document)
        ThrowXmlFailure(__LINE__, E_POINTER);
    CComPtr<IXMLDOMElement> root;
    const HRESULT hr = document->get_documentElement(&root);
    ThrowIfFailed(hr, __LINE__);
    // A document without a root element is left as it is, without an error.
    if (!root)
        return;
    int depth = 0;
    IndentXmlNode(root, indentUnit, &depth);
}

void LogXmlDocument(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMDocument* document,
                    LPCWSTR indentUnit)
{
    // Tested first because copying, masking and indenting a large document is costly.
    if (!BasicLog_IsLevelEnabled(log, level))
        return;

    CComPtr<IXMLDOMDocument> copy;
    const HRESULT hr = CreateXmlDocument(copy);
    // This throws to the caller, since it lies outside the try block; failures from
    // PrepareXmlDocument on are swallowed below.
    ThrowIfMissing(hr, copy, __LINE__);

    C_BasicLog_Scope scope(level, log, L"%s", title ? title : L"");
    try {
        PrepareXmlDocument(copy);
        // Blanks between elements would double the indentation's line breaks; some serialisers
        // add them when the document is saved into the copy.
        copy->put_preserveWhiteSpace(VARIANT_FALSE);
        // Work on a copy: the caller's document is never changed.
        const bool saved = document && document->save(CComVariant(static_cast<IUnknown*>(copy))) == S_OK
                           && HasDocumentElement(copy);
        // Covers a null document, a failed save and a document without a root element.
        if (!saved) {
            BasicLog_Write(log, level, L"%s", L"NO VALID CONTENT !");
            return;
        }
        if (!MaskTokenNodes(copy))
            return;   // better no document than one that shows the token
        // Masking comes before indenting and writing, and nothing of the copy reaches the log
        // until all of it is masked.
        IndentXmlDocument(copy, indentUnit);
        CComBSTR text;
        if (FAILED(copy->get_xml(&text)) || !text)
            return;
        WriteLines(log, level, text);
    } catch (CException* e) {
        e->Delete();   // the exception has logged itself; the document stays unlogged
    }
}

namespace {

// What was learnt of an answer's bytes before any parser saw them.
struct AnswerBytes
{
    bool readable = false;      // the component handed out the body as a stream
    // Holds a meaningful value only when readable is true.
    ULONGLONG size = 0;
};

CString ResponseHeader(IXMLHTTPRequest* request, LPCWSTR name)
{
    CComBSTR value;
    // A header that the answer lacks gives an empty string, just like one that could not be read.
    if (FAILED(request->getResponseHeader(CComBSTR(name), &value)))
        return CString();
    CString text = BstrToCString(value);
    text.Trim();
    return text;
}

// The announced length of the body, or -1 when none is announced or it does not apply (a coded
// body, an answer that has none).
LONGLONG AnnouncedLength(IXMLHTTPRequest* request)
{
    long status = 0;
    // 204 and 304 answers have no body, although a 304 may still announce the length of the one it
    // stands for.
    if (FAILED(request->get_status(&status)) || status == 204 || status == 304)
        return -1;
    const CString coding = ResponseHeader(request, L"Content-Encoding");
    // Content-Length counts the coded bytes, whereas the stream may hold the decoded ones, so the
    // two cannot be compared.
    if (!coding.IsEmpty() && coding.CompareNoCase(L"identity") != 0)
        return -1;
    const CString length = ResponseHeader(request, L"Content-Length");
    // Anything but plain digits counts as not announced: "12, 12" gives -1, as does a negative
    // number.
    if (length.IsEmpty() || length.SpanIncluding(L"0123456789") != length)
        return -1;
    return _wtoi64(length);
}

// Reads the first bytes until the prolog has been seen through; true when it declares a DTD.
bool StreamDeclaresDtd(IStream* stream, ULONGLONG size)
{
    std::vector<BYTE> bytes;
    size_t wanted = 4096;
    for (;;) {
        // The prefix grows from 4096 to 8192 to 16384 bytes and so on, but never beyond the size
        // of the body. Most prologs are short, so large answers are not copied as a whole.
        const size_t target = static_cast<size_t>(std::min<ULONGLONG>(wanted, size));
        while (bytes.size() < target) {
            BYTE chunk[4096];
            ULONG read = 0;
            const ULONG ask = static_cast<ULONG>(std::min<size_t>(sizeof(chunk), target - bytes.size()));
            // When the stream ends early or fails, the bytes at hand are judged as if they were
            // the complete text.
            if (FAILED(stream->Read(chunk, ask, &read)) || read == 0)
                return ScanXmlBytesProlog(bytes.data(), bytes.size(), true) == XmlPrologScan::DeclaresDtd;
            bytes.insert(bytes.end(), chunk, chunk + read);
        }
        // The last argument says whether these are all the bytes. The loop relies on the scan
        // reaching a verdict once it is true, since there is nothing more to read then.
        const XmlPrologScan scan = ScanXmlBytesProlog(bytes.data(), bytes.size(), bytes.size() >= size);
        if (scan != XmlPrologScan::Undecided)
            return scan == XmlPrologScan::DeclaresDtd;
        wanted *= 2;
    }
}

// The body as received: refused when larger than the bound, shorter than announced, or when
// its prolog declares a DTD. Only the prolog is read.
AnswerBytes CheckAnswerBytes(IXMLHTTPRequest* request)
{
    AnswerBytes facts;
    CComVariant body;
    CComPtr<IStream> stream;
    // Without a usable stream this is no error: readable stays false, and GetResponseXml turns to
    // the answer text.
    if (FAILED(request->get_responseStream(&body)) || body.vt != VT_UNKNOWN || !body.punkVal
        || FAILED(body.punkVal->QueryInterface(&stream)) || !stream)
        return facts;
    STATSTG stat = {};
    // STATFLAG_NONAME leaves out the name, which would otherwise be allocated and have to be freed
    // here.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return facts;
    facts.readable = true;
    facts.size = stat.cbSize.QuadPart;

    const ULONGLONG limit = GetXmlLimits().maxAnswerBytes;
    if (facts.size > limit) {
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"XML answer of %I64u bytes refused: more than %I64u",
                       facts.size, limit);
        ThrowXmlFailure(__LINE__, kXmlTooLargeResult);
    }
    const LONGLONG announced = AnnouncedLength(request);
    // Only a body that is too short is refused; one longer than announced passes. With 1000 bytes
    // announced, 999 received fail and 1000 are accepted.
    if (announced >= 0 && facts.size < static_cast<ULONGLONG>(announced)) {
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"XML answer cut off: %I64u of %I64d bytes received",
                       facts.size, announced);
        ThrowXmlFailure(__LINE__, INET_E_DOWNLOAD_FAILURE);
    }
    if (StreamDeclaresDtd(stream, facts.size)) {
        LogDtdRefused();
        ThrowXmlFailure(__LINE__, E_FAIL);
    }
    return facts;
}

// The document the component made of the answer, and whether it is good.
struct ComponentAnswer
{
    HRESULT xmlHr = E_FAIL;
    CComPtr<IXMLDOMDocument> document;
    CComPtr<IXMLDOMParseError> parseError;
    bool good = false;
};

ComponentAnswer ReadComponentAnswer(IXMLHTTPRequest* request)
{
    ComponentAnswer answer;
    CComPtr<IDispatch> dispatch;
    answer.xmlHr = request->get_responseXML(&dispatch);
    if (SUCCEEDED(answer.xmlHr) && dispatch)
        dispatch->QueryInterface(&answer.document);
    // No document is no exception here: the answer keeps good at false, and the caller parses the
    // text instead.
    if (!answer.document)
        return answer;
    PrepareXmlDocument(answer.document);
    HRESULT codeHr = E_FAIL;
    long code = 0;
    if (SUCCEEDED(answer.document->get_parseError(&answer.parseError)) && answer.parseError)
        codeHr = answer.parseError->get_errorCode(&code);
    CComPtr<IXMLDOMElement> root;
    // An empty document gives a success code and a null root, so it passes this line and fails the
    // test for good below.
    ThrowIfFailed(answer.document->get_documentElement(&root), __LINE__);
    // get_errorCode returns S_FALSE when there was no parse error and S_OK when there was one,
    // hence the unusual comparison. The doctype is checked once more on the parsed document.
    answer.good = SUCCEEDED(answer.xmlHr) && codeHr == S_FALSE && root && !HasDoctype(answer.document);
    return answer;
}

void LogResponseHeaders(IXMLHTTPRequest* request, int level)
{
    CComBSTR headers;
    const HRESULT hr = request->getAllResponseHeaders(&headers);
    C_BasicLog_Scope headerScope(level, g_pBasicLog, L"HTTP Header Content: (hres=0x%08lx)", hr);
    CString masked = BstrToCString(headers);
    // Both maskings work on the copy: cookies by header line, then token parameters anywhere, for
    // instance in the URL of a Location header.
    MaskCookieHeaders(masked);
    MaskTokenParameters(masked);
    BasicLog_Write(g_pBasicLog, level, L"%s", masked.GetString());
}

// Only called when the level is enabled: the status, headers and parse error are read for the
// log alone.
void LogResponseDiagnostics(IXMLHTTPRequest* request, const ComponentAnswer& answer, int level)
{
    C_BasicLog_Scope scope(level, g_pBasicLog, L"HTTP-RESPONSE retrieved");
    BasicLog_Write(g_pBasicLog, level, L"OVERALL RESULT: %s", answer.good ? L"OK" : L"FAILED");

    long status = -1;
    HRESULT hr = request->get_status(&status);
    if (FAILED(hr))
        status = -1;
    BasicLog_Write(g_pBasicLog, level, L"HTTP Status=%ld (hres=0x%08lx)", status, hr);
    // This is no HTTP status but the WinINet error for a host name that could not be resolved.
    if (status == 12007)
        BasicLog_Write(g_pBasicLog, level, L"The Sever name or address could not be resolved.\n"
                                           L"Often times caused by a Personal Firewall blocking the Agent");
    CComBSTR statusText;
    hr = request->get_statusText(&statusText);
    BasicLog_Write(g_pBasicLog, level, L"HTTP StatusText=%s (hres=0x%08lx)", TextOf(statusText), hr);
    LogResponseHeaders(request, level);
    if (answer.document && g_pBasicLog) {
        CString title;
        title.Format(L"LOG_WRITE_XML[File: %s Line: %d]\n", kSourceFile, __LINE__);
        // The document goes out at LOG_DEBUG whatever the level of the other lines, and
        // LogXmlDocument skips it when that level is off.
        LogXmlDocument(g_pBasicLog, LOG_DEBUG, title, answer.document, L"    ");
    }
    LogXmlParseError(g_pBasicLog, level, L"Parsing error information", answer.parseError);
}

// The component could not make a document of the answer: its text is parsed here.
void ParseAnswerText(IXMLHTTPRequest* request, HRESULT xmlHr, int failureLevel, IXMLDOMDocument** out)
{
    CComPtr<IXMLDOMDocument> document;
    // The component's own error says more about the cause, so it is preferred when there is one.
    if (FAILED(CreateXmlDocument(document)) || !document)
        ThrowXmlFailure(__LINE__, FAILED(xmlHr) ? xmlHr : E_FAIL);
    PrepareXmlDocument(document);

    CComBSTR answerText;
    ThrowIfFailed(request->get_responseText(&answerText), __LINE__);
    CString text = BstrToCString(answerText);
    // Frees the BSTR at once, so that a large answer is not held twice during parsing.
    answerText.Empty();
    // An XML declaration is valid only at the very start of the text, so blanks before it would
    // make the parser fail.
    text.Trim();

    // The heading refers to the component's attempt. It is written before the text is tried, so it
    // also appears when the parsing below succeeds.
    C_BasicLog_Scope scope(failureLevel, g_pBasicLog, L"loadXML => failed");
    if (BasicLog_IsLevelEnabled(g_pBasicLog, failureLevel))
        BasicLog_Write(g_pBasicLog, failureLevel, L"OVERALL RESULT: %s", LoggedAnswerText(text).GetString());
    if (text.IsEmpty())
        ThrowXmlFailure(__LINE__, E_FAIL);

    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Both tests are needed, because LoadXmlText reports a refused DTD and a parse error as
    // S_FALSE. Either of them leads on to the second try, where LoadXmlText scans the text for a
    // DTD again.
    if (SUCCEEDED(LoadXmlText(document, text, &loaded)) && loaded == VARIANT_TRUE) {
        *out = document.Detach();
        return;
    }

    // Second try with stray ampersands escaped, limited to what the ANSI code page holds.
    EscapeSpecialXmlChars(text);
    const CStringA utf8 = AnsiToUtf8String(CWideToAnsi(text));
    // An empty result means that the conversion failed, since the text was not empty before.
    if (utf8.IsEmpty())
        ThrowXmlFailure(__LINE__, E_FAIL);
    const CString reparsed = Utf8ToCString(utf8);
    loaded = VARIANT_FALSE;
    if (FAILED(LoadXmlText(document, reparsed, &loaded)) || loaded != VARIANT_TRUE)
        ThrowXmlFailure(__LINE__, E_FAIL);
    *out = document.Detach();
}

} // namespace

// Expects a request that has completed. On success out receives a reference that the caller must
// release; on failure an exception is thrown and out stays null.
void GetResponseXml(IXMLHTTPRequest* request, IXMLDOMDocument** out, int okLevel, int failureLevel)
{
    if (!request)
        ThrowXmlFailure(__LINE__, E_POINTER);
    if (!out)
        ThrowXmlFailure(__LINE__, E_POINTER);
    *out = nullptr;

    // The bytes are looked at first: a document type declaration is refused before any parser
    // expands its entities. Without them the component is not asked to parse; the text is
    // checked when it is parsed here.
    const AnswerBytes bytes = CheckAnswerBytes(request);
    // If the component is not asked, the defaults remain: no document and good at false, which
    // leads to ParseAnswerText.
    ComponentAnswer answer;
    if (bytes.readable)
        answer = ReadComponentAnswer(request);

    // The outcome picks the level, so failures can be logged in full while good answers stay
    // quiet. Reading the diagnostics has no influence on which document is returned.
    const int level = answer.good ? okLevel : failureLevel;
    if (BasicLog_IsLevelEnabled(g_pBasicLog, level))
        LogResponseDiagnostics(request, answer, level);

    if (answer.good) {
        *out = answer.document.Detach();
        return;
    }
    // Either sets out or throws, so a normal return always comes with a document.
    ParseAnswerText(request, answer.xmlHr, failureLevel, out);
}
