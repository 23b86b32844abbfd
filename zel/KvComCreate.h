#pragma once
// Creation of the system's COM components from a list of ProgIDs, newest first, so that the module
// runs with whichever version the machine has.
#include <windows.h>
#include "zel/msxml_decl.h"

template <class T> class CComPtr;
class CString;

// Tries each ProgID of the ";"-separated list in order (empty items skipped) and keeps the first
// object created. On failure the pointer is empty, the user is told in a message box and the XML
// parser's download page is opened; an empty list gives E_FAIL. Instances exist for
// IXMLDOMDocument and IXMLHTTPRequest.
template <class T>
HRESULT CoCreateCOMObject(CComPtr<T>& object, LPCWSTR progIds);

// The ProgID lists of section "main" (keys "xmlname_domdoc" and "xmlname_xmlhttp") with their
// defaults; the defaults alone while no configuration is loaded.
CString GetDomDocumentProgIds();
CString GetXmlHttpProgIds();

// Converts the text with its terminator into out (outBytes bytes) with the code page. Null when
// out or text is null or the conversion fails (out too small, for instance); out otherwise.
char* WideToMultiByte(char* out, LPCWSTR text, int outBytes, UINT codePage);
