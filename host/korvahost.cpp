// korvahost: a small host application for trying the plug-in. It loads korvazel_u.dll, creates
// the community object through CreateCommunity, answers the plug-in's questions from its command
// line, prints the plug-in's log lines and progress, and shows what the object reports.
#include "classlib/CHandleT.h"
#include "flickr/KvCommunityVtbl.h"
#include "host/CSampleHost.h"

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kUsage =
    L"usage: korvahost [options]\n"
    L"  --plugin <path>          the plug-in to load (default: korvazel_u.dll beside korvahost)\n"
    L"  --config <file>          a configuration file for the plug-in; up to ten, the last one wins\n"
    L"  --language <code>        the user-interface language, e.g. EN or de-DE\n"
    L"  --langid <id>            the language id, e.g. 0x0409\n"
    L"  --resource-file <name>   name the localisation library (empty: none)\n"
    L"  --loglevel <0-3>         plug-in log lines shown: 0 none, 1 errors, 2 debug, 3 all (default 1)\n"
    L"  --userdata               offer the user-data callback\n"
    L"  --upload <file>          upload the file (Ctrl+C aborts), with:\n"
    L"    --title <text>         its title\n"
    L"    --description <text>   its description\n"
    L"    --tags <text>          its tags\n"
    L"    --private              not public\n";

// One item to upload, from the command line.
struct UploadRequest
{
    std::wstring file;
    std::wstring title;
    std::wstring description;
    std::wstring tags;
    bool isPrivate = false;
};

std::wstring Hex(unsigned long value, int digits)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"0x%0*lx", digits, value);
    return text;
}

bool ParseUploadOption(const std::wstring& option, int argc, wchar_t** argv, int& i, UploadRequest& upload)
{
    const bool hasValue = i + 1 < argc;
    if (option == L"--upload" && hasValue)
        upload.file = argv[++i];
    else if (option == L"--title" && hasValue)
        upload.title = argv[++i];
    else if (option == L"--description" && hasValue)
        upload.description = argv[++i];
    else if (option == L"--tags" && hasValue)
        upload.tags = argv[++i];
    else if (option == L"--private")
        upload.isPrivate = true;
    else
        return false;
    return true;
}

bool ParseOptions(int argc, wchar_t** argv, std::wstring& plugin, CSampleHost::Options& options,
                  UploadRequest& upload)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == L"--plugin" && hasValue) {
            plugin = argv[++i];
        } else if (option == L"--config" && hasValue) {
            options.configFiles.push_back(argv[++i]);
        } else if (option == L"--language" && hasValue) {
            options.languageCode = argv[++i];
        } else if (option == L"--langid" && hasValue) {
            options.hasLanguageId = true;
            options.languageId = static_cast<UINT32>(wcstoul(argv[++i], nullptr, 0));
        } else if (option == L"--resource-file" && hasValue) {
            options.hasResourceFile = true;
            options.resourceFile = argv[++i];
        } else if (option == L"--loglevel" && hasValue) {
            options.logLevel = static_cast<UINT32>(wcstoul(argv[++i], nullptr, 10));
        } else if (option == L"--userdata") {
            options.offersUserData = true;
        } else if (ParseUploadOption(option, argc, argv, i, upload)) {
        } else if (option == L"--help") {
            PrintLine(kUsage);
            std::exit(0);
        } else {
            return false;
        }
    }
    if (options.configFiles.size() > kKvHostMaxConfigFiles) {
        PrintLine(L"korvahost: at most ten configuration files");
        return false;
    }
    return true;
}

std::wstring BesideProgram(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, length < MAX_PATH ? length : 0);
    file.resize(file.rfind(L'\\') + 1);
    return file + name;
}

std::wstring Text(LPCWSTR text)
{
    return text ? text : L"(null)";
}

void ShowCommunity(KvCommunityObject* community, CSampleHost& host)
{
    const KvCommunityVtbl& table = *community->lpVtbl;
    PrintLine(L"name               : " + Text(table.GetName(community)));
    PrintLine(L"start URL template : " + Text(table.GetStartUrl(community)));
    PrintLine(L"site URL           : " + Text(table.GetSiteUrl(community)));
    PrintLine(L"second site URL    : " + Text(table.GetSiteUrl2(community)));
    PrintLine(L"third site URL     : " + Text(table.GetSiteUrl3(community)));
    PrintLine(L"terms of use       : " + Text(table.GetTermsUrl(community)));
    PrintLine(std::wstring(L"enabled            : ") + (table.IsEnabled(community) ? L"yes" : L"no"));
    const UINT id = table.GetCommunityId(community);
    PrintLine(L"community id       : " + std::to_wstring(id));
    std::wstring types;
    for (int type = 1; type <= 8; ++type) {
        if (table.IsTypeSupported(community, type))
            types += (types.empty() ? L"" : L" ") + std::to_wstring(type);
    }
    PrintLine(L"item types         : " + (types.empty() ? std::wstring(L"none") : types));
    UINT service = 0;
    const HRESULT serviceResult = table.GetUserDataServiceId(community, static_cast<int>(id), &service);
    PrintLine(L"user-data service  : " +
              (SUCCEEDED(serviceResult) ? std::to_wstring(service) : L"none (" + Hex(serviceResult, 8) + L")"));

    std::unique_ptr<KvCommunityData> block(new KvCommunityData{});
    block->size = sizeof(KvCommunityData);
    const HRESULT dataResult = table.GetData(community, id, block.get());
    if (FAILED(dataResult)) {
        PrintLine(L"settings block     : not given (" + Hex(dataResult, 8) + L")");
        return;
    }
    block->name[KvCommunityData::kNameChars - 1] = L'\0';
    PrintLine(L"settings block     : " + std::to_wstring(block->size) + L" bytes, name \"" + block->name +
              L"\", id " + std::to_wstring(block->communityId));
    for (int i = 0; i < KvCommunityData::kLanguageRows; ++i) {
        KvCommunityLanguage& row = block->languages[i];
        row.name[_countof(row.name) - 1] = L'\0';
        if (row.name[0] == L'\0' && row.localeId == 0)
            continue;
        PrintLine(L"  language " + std::to_wstring(i + 1) + L"       : " + row.name + L" (" + Hex(row.localeId, 4) +
                  L")");
    }
}

// A text with its line breaks shown, so that each field prints on one line.
std::wstring Shown(const std::wstring& text)
{
    std::wstring shown;
    for (wchar_t c : text) {
        if (c == L'\r')
            shown += L"\\r";
        else if (c == L'\n')
            shown += L"\\n";
        else
            shown += c;
    }
    return L"\"" + shown + L"\"";
}

// The text as far as the field holds it before its terminator; a cut never parts a surrogate
// pair.
template <size_t N>
void PutField(wchar_t (&field)[N], const std::wstring& text)
{
    size_t chars = text.size() < N ? text.size() : N - 1;
    if (chars < text.size() && chars > 0 && IS_HIGH_SURROGATE(text[chars - 1]) && IS_LOW_SURROGATE(text[chars]))
        --chars;
    std::wmemcpy(field, text.c_str(), chars);
    field[chars] = L'\0';
}

template <size_t N>
std::wstring FieldText(const wchar_t (&field)[N])
{
    return std::wstring(field, wcsnlen(field, N));
}

void ShowItem(const wchar_t* when, KvUploadItem& item)
{
    PrintLine(std::wstring(L"item ") + when);
    PrintLine(L"  title            : " + Shown(FieldText(item.title)));
    PrintLine(L"  description      : " + Shown(FieldText(item.description)));
    PrintLine(L"  tags             : " + Shown(FieldText(item.tags)));
    PrintLine(std::wstring(L"  private          : ") + (item.isPrivate ? L"yes" : L"no"));
}

BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    CSampleHost::RequestAbort();
    return TRUE;
}

// Uploads the item as a host application does; the result is the upload's HRESULT.
HRESULT UploadItem(KvCommunityObject* community, CSampleHost& host, const UploadRequest& upload)
{
    wchar_t full[MAX_PATH] = L"";
    const DWORD length = ::GetFullPathNameW(upload.file.c_str(), MAX_PATH, full, nullptr);
    const std::wstring path = length > 0 && length < MAX_PATH ? std::wstring(full) : upload.file;

    // The path runs on behind the record to its terminator.
    std::vector<BYTE> buffer(sizeof(KvUploadItem) + (path.size() + 1) * sizeof(wchar_t), 0);
    KvUploadItem& item = *reinterpret_cast<KvUploadItem*>(buffer.data());
    item.header = 1;
    PutField(item.title, upload.title);
    PutField(item.description, upload.description);
    PutField(item.tags, upload.tags);
    item.isPrivate = upload.isPrivate ? 1 : 0;
    std::wmemcpy(item.filePath, path.c_str(), path.size() + 1);

    PrintLine(L"upload             : " + path);
    ShowItem(L"before the upload", item);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    host.SetUploading(true);
    const KvCommunityVtbl& table = *community->lpVtbl;
    const HRESULT hr = table.Upload(community, host.Unknown(), table.GetCommunityId(community), &item);
    host.SetUploading(false);
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    ShowItem(L"after the upload (as the plug-in rewrote it)", item);
    PrintLine(L"upload result      : " + Hex(static_cast<unsigned long>(hr), 8) + (SUCCEEDED(hr) ? L" (done)" : L" (failed)"));
    const std::wstring photo = host.GetLoggedPhotoId();
    PrintLine(L"photo id           : " + (SUCCEEDED(hr) && !photo.empty() ? photo : std::wstring(L"none")));
    return hr;
}

// Loads the plug-in, creates its community object and runs what the options ask for.
int RunPlugin(const std::wstring& plugin, CSampleHost::Options options, const UploadRequest& upload)
{
    PrintLine(L"plug-in            : " + plugin);
    const CLibraryHandle module(::LoadLibraryW(plugin.c_str()));
    if (!module) {
        PrintLine(L"korvahost: the plug-in did not load, error " + std::to_wstring(::GetLastError()));
        return 2;
    }
    const auto create = reinterpret_cast<PFN_CreateCommunity>(::GetProcAddress(module, "CreateCommunity"));
    if (!create) {
        PrintLine(L"korvahost: the plug-in has no CreateCommunity");
        return 3;
    }

    int result = 0;
    {
        CSampleHost host(std::move(options));
        KvCommunityObject* community = create(host.Unknown(), 0);
        if (!community) {
            PrintLine(L"korvahost: CreateCommunity gave no object");
            result = 3;
        } else {
            PrintLine(L"references         : " + std::to_wstring(community->lpVtbl->AddRef(community)) +
                      L" after the first AddRef");
            ShowCommunity(community, host);
            if (!upload.file.empty() && FAILED(UploadItem(community, host, upload)))
                result = 4;
            PrintLine(L"references         : " + std::to_wstring(community->lpVtbl->Release(community)) +
                      L" after the last Release");
        }
        if (host.References() != 1)
            PrintLine(L"korvahost: the plug-in still holds the host " + std::to_wstring(host.References() - 1) +
                      L" times");
    }
    return result;   // the host object is gone before the plug-in is unloaded
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring plugin = BesideProgram(L"korvazel_u.dll");
    CSampleHost::Options options;
    UploadRequest upload;
    if (!ParseOptions(argc, argv, plugin, options, upload)) {
        PrintLine(kUsage);
        return 1;
    }
    // The plug-in's XML requests need COM on this, the user-interface thread; it is unloaded
    // before COM ends.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RunPlugin(plugin, std::move(options), upload);
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return result;
}
