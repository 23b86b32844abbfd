// The interface ids that libuuid does not carry; msxml2.h declares them extern "C".
#include "zel/msxml_decl.h"

extern "C" {
const IID IID_IXMLDOMDocument2 = __uuidof(IXMLDOMDocument2);
const IID IID_IXMLHTTPRequest  = __uuidof(IXMLHTTPRequest);
}
