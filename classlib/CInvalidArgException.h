#pragma once
#include "classlib/CSimpleException.h"

// Thrown for an index or argument outside what an operation accepts.
class CInvalidArgException : public CSimpleException {
public:
    explicit CInvalidArgException(BOOL autoDelete = TRUE) noexcept
        : CSimpleException(L"An invalid argument was encountered.", autoDelete) {}
};

// Throws the one preallocated invalid-argument exception (its Delete() does nothing).
[[noreturn]] void AfxThrowInvalidArgException();
