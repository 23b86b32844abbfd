// Opening a web page in the user's browser.
#include "zel/KvGlobal.h"

#include "classlib/CHandleT.h"
#include "classlib/CRegKey.h"
#include "classlib/Seams.h"
#include "logging/basic_log.h"

#include <vector>

namespace {

// Longest command line the registry fallback runs, terminator excluded.
constexpr int kMaxCommandLine = 519;

// Top-level window classes of the browsers we bring to the front, in this order.
const wchar_t* const kBrowserWindowClasses[] = {
    L"IEFrame",
    L"MozillaWindowClass",
    L"{1C03B488-D53B-4a81-97F8-754559640193}",
};

// Only web pages: a URL taken from a setting must not start a program or open a file.
bool IsWebAddress(LPCTSTR pszUrl)
{
    return pszUrl != nullptr
        && (_wcsnicmp(pszUrl, L"http://", 7) == 0 || _wcsnicmp(pszUrl, L"https://", 8) == 0);
}

// The command of the HTML document type's "open" verb, run with the URL as its argument.
void StartBrowserFromRegistry(LPCTSTR pszUrl)
{
    wchar_t progId[MAX_PATH];
    if (RegQueryDefaultValue(HKEY_CLASSES_ROOT, L".htm", progId) != ERROR_SUCCESS)
        return;
    CString commandKey(progId);
    commandKey += L"\\shell\\open\\command";
    wchar_t command[MAX_PATH];
    if (RegQueryDefaultValue(HKEY_CLASSES_ROOT, commandKey, command) != ERROR_SUCCESS)
        return;
    CString commandLine;
    if (!FormBrowserCommandLine(command, pszUrl, commandLine))
        return;
    StartBrowserCommandLine(commandLine);
}

// C0 and C1 controls and DEL: no web address holds one unescaped.
bool HasControlCharacter(LPCTSTR pszText)
{
    for (const wchar_t* p = pszText; *p; ++p) {
        if (*p < 0x20 || (*p >= 0x7F && *p <= 0x9F))
            return true;
    }
    return false;
}

// The URL as one argument of a command line as the C runtime splits it: in double quotes, with
// the backslashes before the closing quote doubled so that none of them escapes it. The URL
// holds no double quote (refused before).
CString QuoteArgument(LPCTSTR pszText)
{
    CString quoted(L'"');
    quoted += pszText;
    for (int i = quoted.GetLength() - 1; i > 0 && quoted[i] == L'\\'; --i)
        quoted += L'\\';
    quoted += L'"';
    return quoted;
}

void BringBrowserToFront()
{
    for (const wchar_t* windowClass : kBrowserWindowClasses) {
        if (const HWND window = ::FindWindowW(windowClass, nullptr)) {
            ::SetForegroundWindow(window);
            return;
        }
    }
}

} // namespace

void OpenUrlInBrowser(LPCTSTR pszUrl)
{
    if (!IsWebAddress(pszUrl)) {
        BasicLog_Write(g_pBasicLog, LOG_WARNING, L"OpenUrlInBrowser: not an http or https address, ignored");
        return;
    }
    if (!KvSeams::OpenUrl(pszUrl))
        StartBrowserFromRegistry(pszUrl);
    BringBrowserToFront();
}

BOOL FormBrowserCommandLine(LPCTSTR pszCommand, LPCTSTR pszUrl, CString& strCommandLine)
{
    strCommandLine.Empty();
    if (pszCommand == nullptr || pszUrl == nullptr)
        return FALSE;
    // The URL travels as one quoted argument; a quote inside it would end that argument, and a
    // control character has no place in an address.
    if (wcschr(pszUrl, L'"') != nullptr || HasControlCharacter(pszUrl))
        return FALSE;
    CString program(pszCommand);
    int placeholder = program.Find(L"\"%1\"");
    if (placeholder < 0)
        placeholder = program.Find(L"%1");
    if (placeholder >= 0)
        program = program.Left(placeholder);
    CString commandLine;
    commandLine.Format(L"%s %s", static_cast<LPCWSTR>(program), static_cast<LPCWSTR>(QuoteArgument(pszUrl)));
    if (commandLine.GetLength() > kMaxCommandLine)
        return FALSE;
    strCommandLine = commandLine;
    return TRUE;
}

BOOL StartBrowserCommandLine(const CString& strCommandLine)
{
    // Started wide: no conversion to the ANSI code page can turn a character into a quote.
    std::vector<wchar_t> line(static_cast<LPCWSTR>(strCommandLine),
                              static_cast<LPCWSTR>(strCommandLine) + strCommandLine.GetLength() + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return FALSE;
    const CKernelHandle process(started.hProcess);
    const CKernelHandle thread(started.hThread);
    return TRUE;
}

LONG RegQueryDefaultValue(HKEY hRoot, LPCTSTR pszSubKey, LPTSTR pszValue)
{
    if (pszValue == nullptr)
        return ERROR_INVALID_PARAMETER;
    pszValue[0] = 0;
    CRegKey key;
    const LONG opened = key.Open(hRoot, pszSubKey, KEY_QUERY_VALUE);
    if (opened != ERROR_SUCCESS)
        return opened;
    DWORD type = 0;
    DWORD bytes = MAX_PATH * sizeof(wchar_t);
    if (::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(pszValue), &bytes)
            != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        pszValue[0] = 0;
        return ERROR_SUCCESS;
    }
    // A stored value need not carry its terminator. One that fills the buffer without it is too
    // long: an empty text rather than a cut one.
    const DWORD chars = bytes / sizeof(wchar_t);
    if (chars > 0 && pszValue[chars - 1] == 0)
        return ERROR_SUCCESS;
    if (chars < MAX_PATH)
        pszValue[chars] = 0;
    else
        pszValue[0] = 0;
    return ERROR_SUCCESS;
}
