#pragma once
// What the XML code masks before it logs: the user's token wherever an answer or a URL carries
// it, and cookie values. Names are matched without regard to case and namespace prefix.
#include <windows.h>
#include "zel/msxml_decl.h"

class CString;

// True for the local part (after any prefix) of an element or attribute name that carries
// the token: "token" or "auth_token", in any case.
bool IsTokenName(LPCWSTR qualifiedName, int length);

// Raw answer text: the content of token elements and the values of token attributes and
// "auth_token" parameters become asterisks.
CString MaskedAnswerText(const CString& text);

// Cookie values of "Set-Cookie" and "Cookie" header lines (attributes such as Path stay).
void MaskCookieHeaders(CString& headers);

// The text of every token element and the value of every token attribute of the document
// become asterisks; false when one could not be masked.
bool MaskTokenNodes(IXMLDOMDocument* document);
