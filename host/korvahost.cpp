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

namespace {

constexpr const wchar_t* kUsage =
    L"usage: korvahost [options]\n"
    L"  --plugin <path>          the plug-in to load (default: korvazel_u.dll beside korvahost)\n"
    L"  --config <file>          a configuration file for the plug-in; up to ten, the last one wins\n"
    L"  --language <code>        the user-interface language, e.g. EN or de-DE\n"
    L"  --langid <id>            the language id, e.g. 0x0409\n"
    L"  --resource-file <name>   name the localisation library (empty: none)\n"
    L"  --loglevel <0-3>         plug-in log lines shown: 0 none, 1 errors, 2 debug, 3 all (default 1)\n"
    L"  --userdata               offer the user-data callback\n";

std::wstring Hex(unsigned long value, int digits)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"0x%0*lx", digits, value);
    return text;
}

bool ParseOptions(int argc, wchar_t** argv, std::wstring& plugin, CSampleHost::Options& options)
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
    PrintLine(L"upload             : " + Hex(static_cast<unsigned long>(table.Upload(community, host.Unknown(), id, nullptr)), 8) +
              L" (not built yet)");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring plugin = BesideProgram(L"korvazel_u.dll");
    CSampleHost::Options options;
    if (!ParseOptions(argc, argv, plugin, options)) {
        PrintLine(kUsage);
        return 1;
    }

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
            PrintLine(L"references         : " + std::to_wstring(community->lpVtbl->Release(community)) +
                      L" after the last Release");
        }
        if (host.References() != 1)
            PrintLine(L"korvahost: the plug-in still holds the host " + std::to_wstring(host.References() - 1) +
                      L" times");
    }
    return result;   // the host object is gone before the plug-in is unloaded
}
