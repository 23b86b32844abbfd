#pragma once
// A failure of the module's own code: source place, an error code of the thrower's choice and
// a message formatted from a string resource. Thrown by pointer, released with Delete().
#include "classlib/classlib.h"
#include "app/KvErrorText.h"
#include "res/resource.h"

class CKvException : public CException
{
public:
    // The arguments belong to string resource messageId; 0 takes the default message.
    // throw new CKvException(L"KvMimeFilter", __LINE__, code, IDS_KVEXCEPTION_DEFAULT);
    template <typename... Args>
    CKvException(LPCTSTR file, int line, DWORD code, UINT messageId, const Args&... args)
        : CKvException(file, line, code)
    {
        m_strMessage = KvErrorText::Message(KvFormatting::KindsOf<Args...>(), IDS_KVEXCEPTION_DEFAULT,
                                            messageId, KvFormatting::Arg(args)...);
    }

    // The message, followed by the detail line (version, code, file and line).
    BOOL GetErrorMessage(LPTSTR buffer, UINT max, PUINT helpContext = NULL) const override;
    using CException::GetErrorMessage;

    bool IsDetailed() const { return m_bDetailed; }
    const CString& GetFile() const { return m_strFile; }
    int GetLine() const { return m_nLine; }
    DWORD GetCode() const { return m_dwCode; }
    const CString& GetMessageText() const { return m_strMessage; }

private:
    CKvException(LPCTSTR file, int line, DWORD code);

    bool m_bDetailed;
    CString m_strFile;
    int m_nLine;
    DWORD m_dwCode;
    CString m_strMessage;
};
