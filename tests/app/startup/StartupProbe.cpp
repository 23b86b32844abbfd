// Test flavour of the plug-in: the module's own code, linked whole as in korvazel_u.dll, plus
// one export through which the test host asks the loaded module what its start-up did, and
// drives a community object as a host would (create, xml, release). Boxes
// are recorded into the file named by KVPROBE_BOXLOG (set by the host before it loads the
// module) and answered with IDOK, so no window ever opens.
#include "app/CKorvaZELApp.h"
#include "flickr/CreateCommunity.h"
#include "classlib/Seams.h"
#include "res/resource.h"
#include "LineCodec.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void AppendUtf8Line(const std::wstring& file, const std::wstring& line)
{
    const std::string utf8 = kvtest::ToUtf8(line + L"\n");
    HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    ::CloseHandle(handle);
}

// Built with the other globals, before the DLL entry starts the module up.
struct BoxRecorder {
    BoxRecorder()
    {
        KvSeams::SetMessageBoxHook([](HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
            wchar_t file[MAX_PATH] = L"";
            if (::GetEnvironmentVariableW(L"KVPROBE_BOXLOG", file, MAX_PATH) > 0)
                AppendUtf8Line(file, kvtest::EscapeLine(caption ? caption : L"") + L"\t" + std::to_wstring(type) +
                                         L"\t" + kvtest::EscapeLine(text ? text : L""));
            return IDOK;
        });
    }
} g_boxRecorder;

// The community object of the verbs create, xml and release.
CKvCommunityBase* g_object = nullptr;

// LoadXML of the url by the community object, with COM for the call; its HRESULT.
std::wstring LoadXml(const wchar_t* address)
{
    if (!g_object)
        return L"<no object>";
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CString url(address);
    IXMLDOMDocument* document = nullptr;
    const HRESULT hr = g_object->LoadXML(url, &document, 0);
    if (document)
        document->Release();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return std::to_wstring(static_cast<long>(hr));
}

std::vector<std::wstring> Split(const std::wstring& text)
{
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find(L'|', start);
        fields.push_back(text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            return fields;
        start = bar + 1;
    }
}

const wchar_t* Field(const std::vector<std::wstring>& fields, size_t index)
{
    return index < fields.size() ? fields[index].c_str() : L"";
}

int Number(const std::vector<std::wstring>& fields, size_t index)
{
    return static_cast<int>(wcstol(Field(fields, index), nullptr, 10));
}

std::wstring Answer(CKorvaZELApp& app, const std::vector<std::wstring>& q)
{
    const std::wstring& verb = q[0];
    if (verb == L"s" || verb == L"i") {
        if (verb == L"i")
            return std::to_wstring(app.GetInt(Field(q, 1), Field(q, 2), Number(q, 3), Number(q, 4), Number(q, 5)));
        CString value;
        app.GetString(value, Field(q, 1), Field(q, 2), Field(q, 3), Number(q, 4), Number(q, 5));
        return std::wstring(value);
    }
    if (verb == L"f") {
        CString value;
        app.GetFileString(value, Field(q, 1), Field(q, 2), Field(q, 3));
        return std::wstring(value);
    }
    if (verb == L"files") {
        std::wstring list;
        for (int i = 0; i < app.GetFileCount(); ++i)
            list += std::wstring(app.GetFileExists(i) ? L"YES " : L"no  ") + std::wstring(app.GetFilePath(i)) + L"\n";
        return list;
    }
    if (verb == L"appname")
        return app.m_pszAppName ? app.m_pszAppName : L"<null>";
    if (verb == L"string") {
        CString text;
        text.LoadString(static_cast<UINT>(Number(q, 1)));
        return std::wstring(text);
    }
    if (verb == L"box")
        return std::to_wstring(AfxMessageBox(Field(q, 1), MB_OK));
    if (verb == L"log") {   // log|<count>|<pause in ms>|<tag>: lines "<tag> line <n>" for a while
        for (int n = 0; n < Number(q, 1); ++n) {
            BasicLog_Write(g_pBasicLog, LOG_ERR, L"%s line %d", Field(q, 3), n);
            ::Sleep(static_cast<DWORD>(Number(q, 2)));
        }
        return L"logged";
    }
    if (verb == L"hook")   // the keyboard hook's handle, 0 for none
        return std::to_wstring(reinterpret_cast<ULONG_PTR>(CKvHook::GetHandle()));
    if (verb == L"create") {
        g_object = CreateCommunity(nullptr, 0);
        return g_object ? std::to_wstring(g_object->AddRef()) : L"<no object>";
    }
    if (verb == L"xml")
        return LoadXml(Field(q, 1));
    if (verb == L"release") {
        CKvCommunityBase* const object = g_object;
        g_object = nullptr;
        return object ? std::to_wstring(object->Release()) : L"<no object>";
    }
    if (verb == L"logger") {
        C_BasicLog_LogOut_RingBuffer& ring = app.GetRingBuffer();
        return L"started=" + std::to_wstring(app.IsStarted()) + L" count=" +
               std::to_wstring(app.GetInstanceCount()) + L" ringcap=" + std::to_wstring(ring.GetCapacity()) +
               L" ringlevel=" + std::to_wstring(ring.GetLevel()) + L" magic=" + std::wstring(app.GetMagicWord());
    }
    return L"<unknown query>";
}

} // namespace

extern "C" __declspec(dllexport) int KvProbe_Query(LPCWSTR query, LPWSTR out, int capacity)
{
    CKorvaZELApp* app = KvGetApp();
    const std::wstring answer = app ? Answer(*app, Split(query ? query : L"")) : L"<no application>";
    if (!out || capacity <= 0)
        return static_cast<int>(answer.size());
    const size_t length = answer.size() < static_cast<size_t>(capacity) ? answer.size() : capacity - 1;
    answer.copy(out, length);
    out[length] = L'\0';
    return static_cast<int>(length);
}
