#pragma once
// Test support for the XML helpers: a COM apartment, a log recording into memory, recorded
// message boxes and browser openings, documents loaded from text and caught exceptions.
#include "app/CKvZELException.h"
#include "classlib/classlib.h"
#include "logging/basic_log.h"
#include "logging/RecordingOutput.h"
#include "zel/xmlhelper.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class XmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        g_pBasicLog = &log;
    }
    void TearDown() override
    {
        if (g_pBasicLog == &log)
            g_pBasicLog = nullptr;
        ::CoUninitialize();
    }

    // A prepared document holding the text; fails the test when the text does not load.
    CComPtr<IXMLDOMDocument> Load(LPCWSTR text)
    {
        CComPtr<IXMLDOMDocument> document = NewDocument();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        EXPECT_EQ(LoadXmlText(document, text, &loaded), S_OK) << text;
        EXPECT_EQ(loaded, VARIANT_TRUE) << text;
        return document;
    }
    CComPtr<IXMLDOMDocument> NewDocument()
    {
        CComPtr<IXMLDOMDocument> document;
        EXPECT_EQ(CreateXmlDocument(document), S_OK);
        if (document)
            PrepareXmlDocument(document);
        return document;
    }

    static std::wstring XmlOf(IXMLDOMNode* node)
    {
        CComBSTR xml;
        if (!node || FAILED(node->get_xml(&xml)) || !xml)
            return std::wstring();
        return std::wstring(xml.m_str, xml.Length());
    }

    // The recorded lines with the log's leading depth tabs removed, and their depth.
    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        for (const RecordingOutput::Line& line : out.lines)
            lines.push_back(line.text.substr(line.text.find_first_not_of(L'\t') == std::wstring::npos
                                                 ? line.text.size()
                                                 : line.text.find_first_not_of(L'\t')));
        return lines;
    }
    // The lines from the first one that starts with the text on.
    std::vector<std::wstring> LinesFrom(const std::wstring& start) const
    {
        std::vector<std::wstring> lines = Lines();
        size_t first = 0;
        while (first < lines.size() && lines[first].rfind(start, 0) != 0)
            ++first;
        return std::vector<std::wstring>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
    }
    bool Logged(const std::wstring& text) const
    {
        for (const std::wstring& line : Lines())
            if (line == text)
                return true;
        return false;
    }
    bool LoggedContaining(const std::wstring& part) const
    {
        for (const RecordingOutput::Line& line : out.lines)
            if (line.text.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    RecordingOutput out{LOG_DEBUG4, 0};
    C_BasicLog_Log log{&out};
    std::vector<UINT> boxes;
    std::vector<std::wstring> urls;
    const ScopedSeam box{KvSeams::SetMessageBoxHook, [this](HWND, LPCWSTR, LPCWSTR, UINT type) {
                             boxes.push_back(type);
                             return IDOK;
                         }};
    const ScopedSeam browser{KvSeams::SetOpenUrlHook, [this](LPCWSTR url) {
                                 urls.push_back(url ? url : L"");
                                 return TRUE;
                             }};
};

// Runs the call and hands out the module exception it throws (null when it throws none).
template <typename Call>
CKvZELException* CatchXmlFailure(Call call)
{
    try {
        call();
    } catch (CKvZELException* e) {
        return e;
    }
    return nullptr;
}

// The HRESULT and line of the failure the call throws; S_OK and 0 when it throws none.
struct XmlFailure {
    HRESULT hr = S_OK;
    int line = 0;
};
template <typename Call>
XmlFailure ThrownBy(Call call)
{
    XmlFailure failure;
    if (CKvZELException* e = CatchXmlFailure(call)) {
        failure.hr = e->GetHResult();
        failure.line = e->GetLine();
        EXPECT_EQ(e->GetFile(), CString(L"xmlhelper"));
        e->Delete();
    }
    return failure;
}
