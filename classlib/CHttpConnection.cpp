#include "classlib/CHttpConnection.h"

#include "classlib/CHttpFile.h"

namespace {

const LPCWSTR kVerbs[] = {L"POST", L"GET", L"HEAD", L"PUT", L"LINK", L"DELETE", L"UNLINK"};

} // namespace

CHttpConnection::CHttpConnection(CInternetSession* session, LPCWSTR server, INTERNET_PORT port,
                                 LPCWSTR userName, LPCWSTR password)
    : CInternetConnection(session, server, port, userName, password, INTERNET_SERVICE_HTTP,
                          session ? session->GetContext() : 1)
{
}

LPCWSTR CHttpConnection::VerbName(int verb)
{
    if (verb < HTTP_VERB_MIN || verb > HTTP_VERB_MAX)
        return nullptr;
    return kVerbs[verb];
}

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCWSTR objectName, LPCWSTR referer,
                                        DWORD_PTR context, LPCWSTR* acceptTypes, LPCWSTR version,
                                        DWORD flags)
{
    const LPCWSTR name = VerbName(verb);
    if (!name)
        AfxThrowInternetException(context, ERROR_INVALID_PARAMETER);
    return OpenRequest(name, objectName, referer, context, acceptTypes, version, flags);
}

CHttpFile* CHttpConnection::OpenRequest(LPCWSTR verb, LPCWSTR objectName, LPCWSTR referer,
                                        DWORD_PTR context, LPCWSTR* acceptTypes, LPCWSTR version,
                                        DWORD flags)
{
    if (!m_hInternet)
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    const LPCWSTR object = objectName && *objectName ? objectName : L"/";
    CInternetHandle request(::HttpOpenRequestW(m_hInternet, verb, object, version, referer, acceptTypes,
                                               flags, context));
    if (!request)
        AfxThrowInternetException(context);
    CHttpFile* const opened = new CHttpFile(request, verb ? verb : L"GET", object, m_strServerName, context);
    request.Detach();   // the file object owns it now
    return opened;
}
