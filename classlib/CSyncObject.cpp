#include "classlib/CSyncObject.h"

BOOL CSyncObject::Unlock(LONG /*count*/, LPLONG /*previousCount*/)
{
    return Unlock();
}
