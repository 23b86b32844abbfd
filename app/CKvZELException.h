#pragma once
// A failure inside the module's framework code (XML handling and the like): source place,
// HRESULT and a message formatted from a string resource; logs its creation. Thrown by pointer,
// released with Delete().
#include "classlib/classlib.h"
#include "app/KvErrorText.h"
#include "res/resource.h"

class CKvZELException : public CException
{
public:
    // The arguments belong to string resource messageId; 0 takes the default message.
    // throw new CKvZELException(L"xmlhelper", __LINE__, E_FAIL, IDS_XML_READ_FAILED);
    template <typename... Args>
    CKvZELException(LPCTSTR file, int line, HRESULT hr, UINT messageId, const Args&... args)
        : CKvZELException(file, line, hr)
    {
        m_strMessage = KvErrorText::Message(KvFormatting::KindsOf<Args...>(), IDS_ZELEXCEPTION_DEFAULT,
                                            messageId, KvFormatting::Arg(args)...);
        LogCreation();
    }

    // The message, followed by the detail line (version, HRESULT, file and line).
    BOOL GetErrorMessage(LPTSTR buffer, UINT max, PUINT helpContext = NULL) const override;
    using CException::GetErrorMessage;

    bool IsDetailed() const { return m_bDetailed; }
    const CString& GetFile() const { return m_strFile; }
    int GetLine() const { return m_nLine; }
    HRESULT GetHResult() const { return m_hr; }
    const CString& GetMessageText() const { return m_strMessage; }

private:
    CKvZELException(LPCTSTR file, int line, HRESULT hr);
    void LogCreation() const;

    bool m_bDetailed;
    CString m_strFile;
    int m_nLine;
    HRESULT m_hr;
    CString m_strMessage;
};

// Shows the error box for a failure without throwing; nothing happens when hr is 0. The
// arguments belong to string resource messageId.
template <typename... Args>
void ReportZELError(LPCTSTR file, int line, HRESULT hr, UINT messageId, const Args&... args)
{
    if (hr == 0)
        return;
    try {
        CKvZELException error(file, line, hr, messageId, args...);
        error.ReportError(MB_OK, 0);
    } catch (CException* e) {
        e->Delete();
    }
}
