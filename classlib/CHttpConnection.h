#pragma once
// An HTTP connection to one server (MFC's CHttpConnection); requests are opened on it.
#include "classlib/CInternetConnection.h"

class CHttpFile;

class CHttpConnection : public CInternetConnection {
public:
    enum {
        HTTP_VERB_MIN = 0,
        HTTP_VERB_POST = 0,
        HTTP_VERB_GET = 1,
        HTTP_VERB_HEAD = 2,
        HTTP_VERB_PUT = 3,
        HTTP_VERB_LINK = 4,
        HTTP_VERB_DELETE = 5,
        HTTP_VERB_UNLINK = 6,
        HTTP_VERB_MAX = 6,
    };

    // Throws CInternetException* when the connection cannot be made.
    CHttpConnection(CInternetSession* session, LPCWSTR server,
                    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER, LPCWSTR userName = nullptr,
                    LPCWSTR password = nullptr);

    // Opens a request (nothing is sent yet); throws CInternetException* when WinINet refuses.
    // A NULL object asks for "/".
    CHttpFile* OpenRequest(LPCWSTR verb, LPCWSTR objectName, LPCWSTR referer = nullptr,
                           DWORD_PTR context = 1, LPCWSTR* acceptTypes = nullptr,
                           LPCWSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
    CHttpFile* OpenRequest(int verb, LPCWSTR objectName, LPCWSTR referer = nullptr,
                           DWORD_PTR context = 1, LPCWSTR* acceptTypes = nullptr,
                           LPCWSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);

    // "POST", "GET"... for the HTTP_VERB_ numbers; NULL outside them.
    static LPCWSTR VerbName(int verb);
};
