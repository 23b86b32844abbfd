#include "classlib/ClasslibPrompts.h"

CString AfxLoadPrompt(UINT id, LPCWSTR fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}
