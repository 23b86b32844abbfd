#pragma once
// What the XML code masks before it logs: the user's token wherever an answer or a URL carries
// it, and cookie values. Names are matched without regard to case and namespace prefix.
#include <windows.h>
#include "zel/msxml_decl.h"

class CString;

// True for the local part (after any prefix) of an element or attribute name that carries
// the token or the frob exchanged for one: "token", "auth_token" or "frob", in any case.
bool IsTokenName(LPCWSTR qualifiedName, int length);

// Raw answer text: the content of token and frob elements and the values of such attributes
// and of "auth_token" and "frob" parameters become asterisks.
void MaskAnswerText(CString& text);
CString MaskedAnswerText(const CString& text);

// Replaces each character of the values of "auth_token=" and "frob=" parameters (any case; in a
// URL or an answer's text) by an asterisk, so that a logged copy shows neither the user's token
// nor the one-time frob that is exchanged for one.
void MaskTokenParameters(CString& text);

// Cookie values of "Set-Cookie" and "Cookie" header lines (attributes such as Path stay).
void MaskCookieHeaders(CString& headers);

// The text of every token element and the value of every token attribute of the document
// become asterisks; false when one could not be masked.
bool MaskTokenNodes(IXMLDOMDocument* document);
