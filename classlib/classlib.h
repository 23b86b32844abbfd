#pragma once
// The class library: MFC's names and semantics for what the module uses of them.
#include <windows.h>
#include <wininet.h>
#include <ole2.h>

#include "classlib/Format.h"
#include "classlib/Seams.h"

#include "classlib/ModuleState.h"
#include "classlib/AfxMessageBox.h"

#include "classlib/CObject.h"
#include "classlib/CString.h"

#include "classlib/CSyncObject.h"
#include "classlib/CCriticalSection.h"
#include "classlib/CSingleLock.h"

#include "classlib/CException.h"
#include "classlib/CSimpleException.h"
#include "classlib/CMemoryException.h"
#include "classlib/CInvalidArgException.h"
#include "classlib/CFileException.h"

#include "classlib/CArray.h"
#include "classlib/CStringArray.h"
#include "classlib/CPtrArray.h"
#include "classlib/CByteArray.h"
#include "classlib/CDWordArray.h"
#include "classlib/CList.h"
#include "classlib/CStringList.h"
#include "classlib/CPtrList.h"
#include "classlib/CMap.h"
#include "classlib/CMapStringToString.h"
#include "classlib/CMapStringToPtr.h"
#include "classlib/CStringA.h"

#include "classlib/CTimeSpan.h"
#include "classlib/CTime.h"
#include "classlib/CFileStatus.h"
#include "classlib/CFile.h"
#include "classlib/CFileFind.h"
#include "classlib/CRegKey.h"

#include "classlib/AfxParseURL.h"
#include "classlib/CUrlParts.h"
#include "classlib/CInternetException.h"
#include "classlib/CInternetObject.h"
#include "classlib/CInternetSession.h"
#include "classlib/CInternetConnection.h"
#include "classlib/CHttpConnection.h"
#include "classlib/CInternetFile.h"
#include "classlib/CHttpFile.h"

#include "classlib/CComPtr.h"
#include "classlib/CComQIPtr.h"
#include "classlib/CComBSTR.h"
#include "classlib/CComVariant.h"
