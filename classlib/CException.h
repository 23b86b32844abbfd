#pragma once
// Base of the class library's exceptions. They are thrown and caught by pointer
// ("throw new CFileException(...)", "catch (CException* e) { ...; e->Delete(); }").
#include <windows.h>
#include "classlib/CObject.h"

#include <cstddef>

class CException : public CObject {
public:
    // The auto-delete flag holds only for an exception made by new: one on the stack or a
    // static one keeps it cleared whatever is asked, so Delete never frees what new did not make.
    explicit CException(BOOL autoDelete = TRUE) noexcept;

    // Releases a caught exception: heap objects delete themselves, the others stay.
    void Delete() noexcept;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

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
