#include "classlib/CSimpleException.h"

BOOL CSimpleException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    return CopyErrorText(m_message, error, maxError, helpContext);
}
