#include "host/CSampleHost.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Copies the text into the buffer of the entry, cut so that it stays terminated.
bool WriteText(KvHostValue* entry, const std::wstring& text)
{
    if (!entry || !entry->data || entry->size < sizeof(wchar_t))
        return false;
    const size_t capacity = static_cast<size_t>(entry->size / sizeof(wchar_t));
    const size_t chars = text.size() < capacity ? text.size() : capacity - 1;
    wchar_t* buffer = static_cast<wchar_t*>(entry->data);
    std::memcpy(buffer, text.data(), chars * sizeof(wchar_t));
    buffer[chars] = L'\0';
    return true;
}

// Set by the console's Ctrl+C handler, read by the progress sink.
volatile LONG g_abortRequested = 0;

constexpr const wchar_t* kPhotoIdLine = L"CKvFlickr::Upload: photo id ";

// Level names of the lines a host at level 1 sees.
constexpr const wchar_t* kErrorLevels[] = {L"LOG_EMERG", L"LOG_ALERT", L"LOG_CRIT", L"LOG_ERR "};

} // namespace

void CSampleHost::RequestAbort()
{
    ::InterlockedExchange(&g_abortRequested, 1);
}

std::wstring CSampleHost::GetLoggedPhotoId() const
{
    for (auto line = m_logLines.rbegin(); line != m_logLines.rend(); ++line) {
        const size_t at = line->find(kPhotoIdLine);
        if (at != std::wstring::npos)
            return line->substr(at + wcslen(kPhotoIdLine));
    }
    return std::wstring();
}

bool CSampleHost::ShouldPrint(const std::wstring& line) const
{
    if (m_options.logLevel >= 2)
        return true;
    if (m_options.logLevel != 1)
        return false;
    for (const wchar_t* level : kErrorLevels)
        if (line.find(level) != std::wstring::npos)
            return true;
    return false;
}

void PrintLine(const std::wstring& text)
{
    const std::wstring line = text + L"\n";
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, nullptr,
                              nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

HRESULT CSampleHost::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKvHostEnvironment))
        *object = static_cast<IKvHostEnvironment*>(this);
    else if (IsEqualIID(iid, IID_IKvResourceFileName) && m_options.hasResourceFile)
        *object = static_cast<IKvResourceFileName*>(this);
    else if (IsEqualIID(iid, IID_IKvLogCallback))
        *object = static_cast<IKvLogCallback*>(this);
    else if (IsEqualIID(iid, IID_IKvHostProgress))
        *object = static_cast<IKvHostProgress*>(this);
    else if (IsEqualIID(iid, IID_IKvUserDataCB) && m_options.offersUserData)
        *object = static_cast<IKvUserDataCB*>(this);
    if (!*object)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CSampleHost::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_cRef));
}

ULONG CSampleHost::Release()
{
    return static_cast<ULONG>(::InterlockedDecrement(&m_cRef));
}

HRESULT CSampleHost::GetValues(int key, KvHostValue** entries, UINT* count)
{
    if (!entries || !count)
        return E_INVALIDARG;
    UINT filled = 0;
    switch (key) {
    case KV_HOSTVALUE_LANGID:
        if (m_options.hasLanguageId && *count >= 1 && entries[0] && entries[0]->data &&
            entries[0]->size >= sizeof(UINT32)) {
            std::memcpy(entries[0]->data, &m_options.languageId, sizeof(UINT32));
            filled = 1;
        }
        break;
    case KV_HOSTVALUE_UILANGUAGE:
        if (!m_options.languageCode.empty() && *count >= 1 && WriteText(entries[0], m_options.languageCode))
            filled = 1;
        break;
    case KV_HOSTVALUE_CONFIGFILES:
        for (const std::wstring& path : m_options.configFiles) {
            if (filled >= *count || !WriteText(entries[filled], path))
                break;
            ++filled;
        }
        break;
    default:
        break;
    }
    *count = filled;
    return filled > 0 ? S_OK : E_FAIL;
}

HRESULT CSampleHost::ZEL_GetResourceFileName(LPWSTR buffer, UINT capacity)
{
    if (!buffer || capacity == 0)
        return E_INVALIDARG;
    KvHostValue entry = {capacity * sizeof(wchar_t), buffer};
    WriteText(&entry, m_options.resourceFile);
    return S_OK;
}

HRESULT CSampleHost::GetLevel(UINT32* level)
{
    if (!level)
        return E_POINTER;
    *level = m_uploading && m_options.logLevel < 2 ? 2 : m_options.logLevel;
    return S_OK;
}

HRESULT CSampleHost::Log(LPCWSTR line)
{
    const std::wstring text = line ? line : L"";
    if (m_uploading)
        m_logLines.push_back(text);
    if (ShouldPrint(text))
        PrintLine(L"log: " + text);
    return S_OK;
}

HRESULT CSampleHost::Reserved()
{
    return S_OK;
}

HRESULT CSampleHost::Begin(UINT range)
{
    PrintLine(L"progress: begin, range " + std::to_wstring(range));
    return S_OK;
}

HRESULT CSampleHost::SetPercent(BYTE percent)
{
    m_percent = percent;
    if (g_abortRequested) {
        PrintLine(L"progress: aborted at " + std::to_wstring(percent) + L"%");
        return E_ABORT;
    }
    return S_OK;
}

HRESULT CSampleHost::End()
{
    PrintLine(L"progress: end");
    return S_OK;
}

HRESULT CSampleHost::SetText(LPCWSTR text)
{
    // A bar of twenty steps, the percentage and the plug-in's text.
    constexpr int kSteps = 20;
    const int done = m_percent >= 100 ? kSteps : m_percent * kSteps / 100;
    wchar_t percent[8];
    _snwprintf(percent, 8, L"%3u%%", static_cast<unsigned>(m_percent));
    std::wstring flat = text ? text : L"";
    for (wchar_t& c : flat)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    PrintLine(L"progress: [" + std::wstring(done, L'#') + std::wstring(kSteps - done, L'.') + L"] " + percent + L" " +
              flat);
    return S_OK;
}

HRESULT CSampleHost::QueryUserData(KvUserDataRecord* /*record*/, BOOL* save, KvUserDataInfo* /*info*/)
{
    PrintLine(L"user data: asked; this host keeps none");
    if (save)
        *save = FALSE;
    return E_NOTIMPL;
}
