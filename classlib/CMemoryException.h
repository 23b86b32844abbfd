#pragma once
#include "classlib/CSimpleException.h"

class CMemoryException : public CSimpleException {
public:
    explicit CMemoryException(BOOL autoDelete = TRUE) noexcept
        : CSimpleException(L"Out of memory.", autoDelete) {}
};

// Throws the one preallocated memory exception (its Delete() does nothing): throwing must not
// need memory.
[[noreturn]] void AfxThrowMemoryException();
