#pragma once
// Reads a page that the embedded browser has loaded: finds elements of its document by id, by
// class name or by the text of a form and hands out their HTML, and turns an HTML fragment (the
// HTML of an INPUT element, typically) into an XML document whose attributes the XML helpers
// read. Used on the browser's user-interface thread only.
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include "classlib/classlib.h"
#include "zel/msxml_decl.h"

// The browser's document, with a reference the caller owns, in out; FALSE (out untouched) for a
// NULL argument, a failed get_Document or no document.
BOOL GetBrowserDocument(IWebBrowser2* browser, IDispatch** out);

class CKvHtmlParser
{
public:
    // Holds the document (NULL allowed: every query then answers FALSE).
    explicit CKvHtmlParser(IDispatch* document);
    virtual ~CKvHtmlParser();

    CKvHtmlParser(const CKvHtmlParser&) = delete;
    CKvHtmlParser& operator=(const CKvHtmlParser&) = delete;

    // The first element whose id equals id without regard to case, with its own reference.
    BOOL FindElementById(const CString& id, IHTMLElement** out) const;
    // The trimmed outer HTML of the first element of exactly that class whose inner and outer
    // HTML can both be read (out holds the inner HTML when only that could be read).
    BOOL GetHtmlByClassName(const CString& className, CString& out) const;
    // The trimmed inner HTML of the first element with exactly that id whose lower-cased inner
    // HTML holds the id.
    BOOL GetInnerHtmlById(const CString& id, CString& out) const;
    // The trimmed inner HTML of the first form that holds the text; a form whose inner HTML
    // cannot be read ends the search.
    BOOL GetFormHtmlContaining(const CString& text, CString& out) const;

    // The fragment with its quotes made single, its first INPUT tag closed and its attribute
    // values quoted, behind an XML declaration, loaded into a new document. E_FAIL for an empty
    // text or a NULL out; the creation's HRESULT; S_FALSE (out untouched) when the text is not
    // well-formed: callers test out as well as the result.
    static HRESULT ConvertHTMLToXML(CString html, IXMLDOMDocument** out);

    // The HTML with the value of every password and hidden INPUT field replaced by asterisks:
    // what the user typed into a form is not logged.
    static CString MaskSecretInputValues(const CString& html);

private:
    enum class Step { Next, Stop, Found };
    template <class Visit>
    BOOL Walk(bool forms, Visit&& visit) const;

    CComPtr<IDispatch> m_pDocument;
};
