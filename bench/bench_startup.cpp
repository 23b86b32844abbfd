// Start-up cost: LoadLibrary of the plug-in (its start-up), CreateCommunity and FreeLibrary,
// against the load of an empty DLL, with the start-up's steps; measured on a thread without a
// window and on one that has a window, as a host's user-interface thread has. Then the same with
// the system DLLs it imports already loaded, and what each of those costs to load alone.
// Medians of warm runs.
#include "flickr/KvCommunityVtbl.h"

#include <windows.h>
#include <process.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Milliseconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::wstring BesideThisProgram(LPCWSTR name)
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// A host that offers none of the host interfaces: creation takes its shortest way.
class BareHost : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

struct Figures {
    std::vector<double> load, create, unload;
};

void LoadCreateUnload(const std::wstring& path, bool create, Figures& figures)
{
    double start = Milliseconds();
    HMODULE module = ::LoadLibraryW(path.c_str());
    figures.load.push_back(Milliseconds() - start);
    if (!module) {
        std::printf("cannot load %ls: %lu\n", path.c_str(), ::GetLastError());
        return;
    }
    if (create) {
        BareHost host;
        start = Milliseconds();
        const auto createCommunity =
            reinterpret_cast<PFN_CreateCommunity>(::GetProcAddress(module, "CreateCommunity"));
        KvCommunityObject* community = createCommunity ? createCommunity(&host, 0) : nullptr;
        if (community) {
            community->lpVtbl->AddRef(community);
            community->lpVtbl->Release(community);
        }
        figures.create.push_back(Milliseconds() - start);
    }
    start = Milliseconds();
    ::FreeLibrary(module);
    figures.unload.push_back(Milliseconds() - start);
}

Figures Repeat(const std::wstring& path, bool create, int runs)
{
    Figures figures;
    LoadCreateUnload(path, create, figures);   // the files come into the cache
    figures = Figures();
    for (int i = 0; i < runs; ++i)
        LoadCreateUnload(path, create, figures);
    return figures;
}

void Print(const char* name, const Figures& figures)
{
    std::printf("%-44s load %7.2f ms  create %6.2f ms  unload %6.2f ms\n", name, Median(figures.load),
                Median(figures.create), Median(figures.unload));
}

// The plug-in's imports besides kernel32 and msvcrt, which every program has loaded.
const LPCWSTR kImports[] = {L"advapi32.dll", L"bcrypt.dll", L"gdi32.dll", L"ole32.dll", L"oleaut32.dll",
                            L"shell32.dll", L"shlwapi.dll", L"user32.dll", L"version.dll", L"wininet.dll"};

using PFN_StartupMark = int (*)(int index, LPCWSTR* name, LONGLONG* ticks);

// The plug-in built with its start-up's marks readable: median milliseconds from the call of
// LoadLibrary to each mark, and from the last mark to LoadLibrary's return.
void PrintStartupSteps(const std::wstring& probe, int runs)
{
    std::vector<std::vector<double>> atMark;
    std::vector<std::wstring> names;
    std::vector<double> total;
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    for (int run = 0; run <= runs; ++run) {
        LARGE_INTEGER before, after;
        ::QueryPerformanceCounter(&before);
        HMODULE module = ::LoadLibraryW(probe.c_str());
        ::QueryPerformanceCounter(&after);
        const auto mark = module ? reinterpret_cast<PFN_StartupMark>(::GetProcAddress(module, "KvBench_StartupMark"))
                                 : nullptr;
        if (!mark) {
            std::printf("cannot load %ls: %lu\n", probe.c_str(), ::GetLastError());
            return;
        }
        LPCWSTR name = nullptr;
        LONGLONG ticks = 0;
        const int count = mark(0, &name, &ticks);
        atMark.resize(count);
        names.resize(count);
        for (int i = 0; run > 0 && i < count; ++i) {   // run 0 warms the files up
            mark(i, &name, &ticks);
            names[i] = name;
            atMark[i].push_back((ticks - before.QuadPart) * 1000.0 / frequency.QuadPart);
        }
        if (run > 0)
            total.push_back((after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart);
        ::FreeLibrary(module);
    }
    std::printf("start-up steps, ms from the call of LoadLibrary (median of %d):\n", runs);
    double previous = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const double at = Median(atMark[i]);
        std::printf("  %-42ls %7.2f  (+%.2f)\n", names[i].c_str(), at, at - previous);
        previous = at;
    }
    std::printf("  %-42s %7.2f  (+%.2f)\n", "LoadLibrary returns", Median(total), Median(total) - previous);
}

// Load and create of the plug-in against the empty DLL, then the steps of its start-up, all on
// the calling thread. Returns the milliseconds of load and create over the empty DLL's load.
double MeasureOnThisThread(const char* setting, int runs)
{
    std::printf("--- %s\n", setting);
    const Figures empty = Repeat(BesideThisProgram(L"bench_empty_dll.dll"), false, runs);
    const Figures plugin = Repeat(BesideThisProgram(L"korvazel_u.dll"), true, runs);
    Print("empty DLL", empty);
    Print("korvazel_u.dll", plugin);
    const double over = Median(plugin.load) + Median(plugin.create) - Median(empty.load);
    std::printf("%-44s %7.2f ms over the empty DLL's load\n", "korvazel_u.dll load + create", over);
    PrintStartupSteps(BesideThisProgram(L"bench-startup\\korvazel_u.dll"), runs);
    return over;
}

struct WindowThreadRun {
    int runs;
    double over = -1;   // stays negative when no window could be made
};

// A thread that owns a window, as the host's user-interface thread does, when it loads the plug-in.
unsigned __stdcall MeasureWithAWindow(void* argument)
{
    WindowThreadRun& run = *static_cast<WindowThreadRun*>(argument);
    HWND window = ::CreateWindowExW(0, L"STATIC", L"bench_startup host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::printf("--- thread with a window: no window (error %lu; no display?)\n", ::GetLastError());
        return 0;
    }
    // The window's creation keeps the system busy for a while: measured once it is quiet, as a
    // host's thread is when it loads the plug-in.
    const ULONGLONG settled = ::GetTickCount64() + 500;
    for (ULONGLONG now = ::GetTickCount64(); now < settled; now = ::GetTickCount64()) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(settled - now), QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    run.over = MeasureOnThisThread("thread with a window", run.runs);
    ::DestroyWindow(window);
    return 0;
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int runs = 15;
    const std::wstring plugin = BesideThisProgram(L"korvazel_u.dll");
    // First, before this program has loaded anything else: a thread without a window.
    const double plain = MeasureOnThisThread("thread without a window", runs);

    WindowThreadRun run{runs};
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &MeasureWithAWindow, &run, 0, nullptr));
    if (thread) {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }

    std::printf("---\n");
    double importsAlone = 0;
    for (LPCWSTR name : kImports) {
        const Figures alone = Repeat(name, false, runs);
        importsAlone += Median(alone.load);
        std::printf("  %-42ls load %7.2f ms\n", name, Median(alone.load));
    }
    std::printf("%-44s %7.2f ms\n", "  each import alone, summed", importsAlone);

    std::vector<HMODULE> held;
    for (LPCWSTR name : kImports)
        held.push_back(::LoadLibraryW(name));
    Print("korvazel_u.dll, imports held loaded", Repeat(plugin, true, runs));
    for (HMODULE module : held)
        ::FreeLibrary(module);

    std::printf("load + create over the empty DLL's load: %.2f ms on a thread without a window, ", plain);
    if (run.over >= 0)
        std::printf("%.2f ms on a thread with a window\n", run.over);
    else
        std::printf("no figure on a thread with a window (no display)\n");
    return 0;
}
