// A stand-in for the maker's zip library: exports CreateZipInstance, records every call,
// reports files through the callback and reads and writes plain stored zip archives (which
// 7-Zip lists). Its own exports let the tests set the outcome and read the record.
#include "logging/IKvZip.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring g_calls;
HRESULT g_result = S_OK;
BOOL g_nullInstance = FALSE;
LONG g_liveObjects = 0;

uint32_t Crc32(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Entry names in UTF-8, marked as such by flag bit 11 (as 7-Zip and other libraries read them).
constexpr uint32_t kUtf8Names = 0x0800;

std::string Utf8(const std::wstring& text)
{
    const int length = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &bytes[0], needed, nullptr, nullptr);
    return bytes;
}

std::wstring FromUtf8(const std::string& bytes)
{
    const int length = static_cast<int>(bytes.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, &text[0], needed);
    return text;
}

bool ReadWhole(const std::wstring& path, std::string& content)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        content.append(buffer, got);
    fclose(file);
    return true;
}

bool WriteWhole(const std::wstring& path, const std::string& content)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
    return fclose(file) == 0 && ok;
}

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

uint32_t Get16(const std::string& in, size_t at)
{
    return static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8);
}

uint32_t Get32(const std::string& in, size_t at)
{
    return Get16(in, at) | (Get16(in, at + 2) << 16);
}

// The fields that local and central headers share, from "version needed" on.
void PutCommon(std::string& out, const std::string& name, const std::string& data)
{
    Put16(out, 20);                 // version needed
    Put16(out, kUtf8Names);         // flags
    Put16(out, 0);                  // stored
    Put16(out, 0);                  // time
    Put16(out, 0x21);               // 1980-01-01
    Put32(out, Crc32(data));
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(data.size()));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);                  // extra length
}

std::string StoredArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string archive, central;
    for (const auto& entry : entries) {
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        Put32(archive, 0x04034b50);
        PutCommon(archive, entry.first, entry.second);
        archive += entry.first + entry.second;
        Put32(central, 0x02014b50);
        Put16(central, 20);         // made by
        PutCommon(central, entry.first, entry.second);
        Put16(central, 0);          // comment
        Put16(central, 0);          // disk
        Put16(central, 0);          // internal attributes
        Put32(central, 0);          // external attributes
        Put32(central, offset);
        central += entry.first;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(archive.size());
    archive += central;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(central.size()));
    Put32(archive, centralOffset);
    Put16(archive, 0);
    return archive;
}

std::wstring NameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

HRESULT AddFiles(LPCWSTR archivePath, LPCWSTR* filePaths, int count, IKvZipCallback* callback)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < count; ++i) {
        if (FAILED(callback->OnProgress(static_cast<ULONGLONG>(i))))
            return E_ABORT;
        const std::wstring path = filePaths[i];
        if (path.find(L'*') != std::wstring::npos)
            continue;
        std::string content;
        if (!ReadWhole(path, content))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        callback->OnFile(NameOf(path).c_str(), path.c_str());
        entries.emplace_back(Utf8(NameOf(path)), content);
    }
    return WriteWhole(archivePath, StoredArchive(entries)) ? S_OK : E_FAIL;
}

HRESULT ExtractFiles(LPCWSTR archivePath, LPCWSTR folder, IKvZipCallback* callback)
{
    std::string archive;
    if (!ReadWhole(archivePath, archive))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    size_t at = 0;
    for (ULONGLONG index = 0; at + 30 <= archive.size() && Get32(archive, at) == 0x04034b50; ++index) {
        if (FAILED(callback->OnProgress(index)))
            return E_ABORT;
        const uint32_t size = Get32(archive, at + 18);
        const uint32_t nameLength = Get16(archive, at + 26);
        const uint32_t extraLength = Get16(archive, at + 28);
        const size_t data = at + 30 + nameLength + extraLength;
        if (Get16(archive, at + 8) != 0 || data + size > archive.size())
            return E_FAIL;
        const std::string bytes = archive.substr(at + 30, nameLength);
        const std::wstring name = (Get16(archive, at + 6) & kUtf8Names) ? FromUtf8(bytes)
                                                                         : std::wstring(bytes.begin(), bytes.end());
        const std::wstring target = std::wstring(folder) + name;
        if (!WriteWhole(target, archive.substr(data, size)))
            return E_FAIL;
        callback->OnFile(target.c_str(), name.c_str());
        at = data + size;
    }
    return S_OK;
}

class CStandInZip : public IKvZip
{
public:
    CStandInZip() { ::InterlockedIncrement(&g_liveObjects); }
    virtual ~CStandInZip() { ::InterlockedDecrement(&g_liveObjects); }

    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = ::InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    STDMETHODIMP Extract(LPCWSTR archivePath, LPCWSTR folder, IKvZipCallback* callback) override
    {
        g_calls += L"Extract(" + std::wstring(archivePath) + L"|" + folder + L")\n";
        callback->OnBegin(3);
        const HRESULT hr = ExtractFiles(archivePath, folder, callback);
        callback->OnEnd();
        return FAILED(hr) ? hr : g_result;
    }
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }
    STDMETHODIMP Add(LPCWSTR archivePath, LPCWSTR* filePaths, int count, IKvZipCallback* callback) override
    {
        g_calls += L"Add(" + std::wstring(archivePath) + L"|";
        for (int i = 0; i < count; ++i)
            g_calls += std::wstring(i ? L";" : L"") + filePaths[i];
        g_calls += L"|" + std::to_wstring(count) + L")\n";
        callback->OnBegin(1);
        const HRESULT hr = AddFiles(archivePath, filePaths, count, callback);
        callback->OnEnd();
        return FAILED(hr) ? hr : g_result;
    }

private:
    LONG m_refs = 1;
};

} // namespace

extern "C" __declspec(dllexport) IKvZip* CreateZipInstance()
{
    g_calls += L"CreateZipInstance\n";
    return g_nullInstance ? nullptr : new CStandInZip();
}

// The result Add and Extract give after their work, and whether CreateZipInstance fails.
extern "C" __declspec(dllexport) void StandInReset(HRESULT result, BOOL nullInstance)
{
    g_calls.clear();
    g_result = result;
    g_nullInstance = nullInstance;
}

extern "C" __declspec(dllexport) const wchar_t* StandInCalls()
{
    return g_calls.c_str();
}

extern "C" __declspec(dllexport) LONG StandInLiveObjects()
{
    return g_liveObjects;
}
