#include "classlib/CUrlParts.h"

CUrlParts::CUrlParts(LPCWSTR url)
{
    // On failure AfxParseURL leaves the parts as the class promises.
    AfxParseURL(url, service, server, object, port);
}
