#pragma once
// An exception whose error text is fixed when it is made.
#include "classlib/CException.h"

class CSimpleException : public CException {
public:
    explicit CSimpleException(LPCWSTR message, BOOL autoDelete = TRUE) noexcept
        : CException(autoDelete), m_message(message) {}

    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
    using CException::GetErrorMessage;

private:
    LPCWSTR m_message;   // a string literal, never freed
};
