/*
 * Throws one static exception object, constructed on the first call.
 */
#include "classlib/CInvalidArgException.h"

void AfxThrowInvalidArgException()
{
    static CInvalidArgException s_exception(FALSE);
    throw &s_exception;
}
