#include "zel/KvMimeFilter.h"

namespace {

const wchar_t* const kXmlMimeTypes[] = {
    L"text/xml", L"text/XML", L"text/xml;charset=utf-8", L"text/xml; charset=utf-8", L"text/xml; charset=UTF-8",
    L"text/xml;charset=UTF-8", L"text/xml; charset=iso-8859-1", L"text/xml;charset=iso-8859-1",
    L"text/xml; charset=ISO-8859-1", L"text/xml;charset=ISO-8859-1", L"application/xml",
    L"application/xml; charset=utf-8", L"application/xml;charset=utf-8", L"application/xml; charset=UTF-8",
    L"application/xml;charset=UTF-8", L"application/xml; charset=iso-8859-1", L"application/xml;charset=iso-8859-1",
    L"application/xml; charset=ISO-8859-1", L"application/xml;charset=ISO-8859-1", L"application/rss+xml",
    L"application/rss+xml; charset=utf-8", L"application/rss+xml;charset=utf-8",
    L"application/rss+xml;charset=iso-8859-1", L"application/rss+xml; charset=iso-8859-1", L"application/atom+xml",
    L"application/atom+xml; charset=utf-8", L"application/atom+xml;charset=utf-8",
    L"application/atom+xml; charset=iso-8859-1", L"application/atom+xml;charset=iso-8859-1",
    L"application/xhtml+xml", L"application/rdf+xml", L"application/rdf+xml;charset=utf-8",
    L"application/rdf+xml; charset=utf-8", L"application/rdf+xml;charset=iso-8859-1",
    L"application/rdf+xml; charset=iso-8859-1", L"application/podcast+xml",
};

} // namespace

CString CKvMimeFilter::GetXmlMimeTypes()
{
    CString list;
    for (const wchar_t* type : kXmlMimeTypes) {
        if (!list.IsEmpty())
            list += L",";
        list += type;
    }
    return list;
}

CKvMimeFilter::~CKvMimeFilter()
{
    Unregister();
}

HRESULT CKvMimeFilter::Register(CString, CString)
{
    return E_NOTIMPL;
}

HRESULT CKvMimeFilter::Unregister()
{
    if (!m_bRegistered)
        return E_FAIL;
    m_bRegistered = FALSE;
    return S_OK;
}
