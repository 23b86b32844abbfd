/*
 * Throws one static exception object, constructed on the first call.
 */
#include "classlib/CMemoryException.h"

void AfxThrowMemoryException()
{
    static CMemoryException s_exception(FALSE);
    throw &s_exception;
}
