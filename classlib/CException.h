#pragma once
// Base of the class library's exceptions. They are thrown and caught by pointer
// ("throw new CFileException(...)", "catch (CException* e) { ...; e->Delete(); }").
#include <windows.h>
#include "classlib/CObject.h"

class CException : public CObject {
public:
    explicit CException(BOOL autoDelete = TRUE) noexcept : m_bAutoDelete(autoDelete) {}

    // Releases a caught exception: heap objects delete themselves, static ones stay.
    void Delete() noexcept;

    // Writes the error text, cut to maxError - 1 characters and terminated; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const;
    // Older non-const form; forwards to the const one.
    virtual BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr);
    // Shows the error text (or messageId's text when there is none) through AfxMessageBox.
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);

    BOOL m_bAutoDelete;

protected:
    // The common tail of GetErrorMessage: FALSE when maxError is 0, else copies and cuts.
    static BOOL CopyErrorText(LPCWSTR text, LPWSTR error, UINT maxError, PUINT helpContext) noexcept;
};
