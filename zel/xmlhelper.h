#pragma once
// The module's handling of XML: MSXML documents prepared with one set of parser settings, loaded
// from bytes, read by XPath, logged indented with secrets masked, and XMLHTTP answers turned into
// documents. Failures of the throwing functions are CKvZELException objects thrown by pointer.
#include <windows.h>
#include "zel/msxml_decl.h"

template <class T> class CComPtr;
class CString;
class CStringA;
class C_BasicLog_Log;

// Replaces & < > " ' by character references ("&apos;" for the apostrophe); returns the count.
UINT EscapeXmlText(CString& text);

// The UTF-8 bytes of a text (without terminator); empty when the conversion yields nothing.
CStringA AnsiToUtf8String(const char* text);   // text in the system ANSI code page
CStringA WideToUtf8String(LPCWSTR text);

// The text of a BSTR up to its first NUL; NULL gives an empty text. The BSTR stays the caller's.
CString BstrToCString(BSTR text);

// A new document from the ProgIDs of "xmlname_domdoc"; the result of CoCreateCOMObject.
HRESULT CreateXmlDocument(CComPtr<IXMLDOMDocument>& document);

// The module's parser settings (DTDs prohibited, synchronous, no validation, no external
// resources, white space kept). Throws for a NULL document or a failed setting; a document that
// does not answer IXMLDOMDocument2 is left as it is.
void PrepareXmlDocument(IXMLDOMDocument* document, LPCWSTR selectionNamespaces = nullptr);

// True when the text or bytes carry a document type declaration in their prolog (before the
// root element; comments and CDATA sections of the document do not count). Looked for before
// parsing, since not every parser honours "ProhibitDTD" and entity expansion can exhaust
// memory. The byte form reads 8-bit, UTF-16 and UCS-4 encodings (either byte order, with or
// without a byte-order mark) as a parser would detect them.
bool XmlTextDeclaresDtd(LPCWSTR text, size_t length);
bool XmlBytesDeclareDtd(const BYTE* data, size_t size);
// The same for the first bytes of a longer answer: Undecided when the prolog goes on past
// them and complete is false.
enum class XmlPrologScan { NoDtd, DeclaresDtd, Undecided };
XmlPrologScan ScanXmlBytesProlog(const BYTE* data, size_t size, bool complete);

// loadXML that refuses a document with a DTD as not loaded (S_FALSE, *loaded VARIANT_FALSE).
HRESULT LoadXmlText(IXMLDOMDocument* document, LPCWSTR text, VARIANT_BOOL* loaded);

// Loads the document from bytes whose encoding the XML declaration names; returns only on
// success.
void LoadXmlFromBuffer(IXMLDOMDocument* document, const BYTE* data, int size);

// The trimmed text value of the node selected by the XPath. S_OK with out set, or the failure
// (out unchanged).
HRESULT SelectXmlValue(IXMLDOMNode* node, LPCWSTR xpath, CString& out);
// The same, or the default (NULL: empty) when there is no value.
CString GetXmlValue(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultValue);

// The parse error of the document as one text (also when there is none: code 0); empty without
// a document or error object.
CString GetXmlParseErrorText(IXMLDOMDocument* document);
void LogXmlParseError(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMParseError* error);

// Insert a line feed and one indent unit per level before each element and before the closing
// tag of each element that holds elements. depth is the node's depth, 0 for the document element.
void IndentXmlNode(IXMLDOMNode* node, LPCWSTR indentUnit, int* depth);
void IndentXmlDocument(IXMLDOMDocument* document, LPCWSTR indentUnit);

// Writes an indented copy of the document line by line, tokens masked (XmlSecrets.h), at most
// 1,000 lines and then the count of the others; the caller's document is not changed. Does
// nothing when the level is not enabled.
void LogXmlDocument(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMDocument* document,
                    LPCWSTR indentUnit);

// The answer of a finished request as a document the caller owns (one reference): the
// component's own when it parsed the answer, else one parsed here from the answer text. Throws
// when there is none, and before any parse for a body larger than the answer bound
// (kXmlTooLargeResult), shorter than its "Content-Length", or declaring a DTD.
void GetResponseXml(IXMLHTTPRequest* request, IXMLDOMDocument** out, int okLevel, int failureLevel);
