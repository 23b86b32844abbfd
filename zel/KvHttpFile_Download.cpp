// Resumable download and remote file status of the transfer object. Not built yet: both
// refuse, so that the XML fallback and the redirect resolution end cleanly.
#include "zel/KvHttpFile.h"

HRESULT CKvHttpFile::Download(CString& url, CString& folder, BOOL deleteFirst, CString* fileName, DWORD flags)
{
    return E_FAIL;
}

HRESULT CKvHttpFile::QueryRemoteInfo(CString& url, CFileStatus* status, CStringArray* lines, DWORD extraFlags)
{
    return E_FAIL;
}
