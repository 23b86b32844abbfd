// Enciphers or deciphers one file as the log file output does, for checks by other tools:
//   kv_crp_tool encrypt|decrypt <password> <source> <destination>
// The exit code is the function's result (9 for a bad command line). Also packs one file
// through the zip wrapper and the zip library beside the tool (exit code 0 on success):
//   kv_crp_tool zip <archive> <file>
// The paths may hold any character the system can name (the command line is read as UTF-16);
// the password is taken in the ANSI code page, as the log file output gives it.
#include "classlib/CStringA.h"
#include "logging/CInfoZip.h"
#include "logging/PasswordFileCipher.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int Zip(LPCWSTR archive, LPCWSTR file)
{
    LPCWSTR files[] = {file};
    CInfoZip zip;
    return zip.Zip(archive, files, 1) ? 0 : 1;
}

int Run(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"zip") == 0)
        return Zip(argv[2], argv[3]);
    if (argc != 5) {
        fprintf(stderr, "usage: kv_crp_tool encrypt|decrypt <password> <source> <destination>\n");
        return 9;
    }
    const CStringA password(argv[2]);
    int result = 9;
    if (wcscmp(argv[1], L"encrypt") == 0)
        result = EncryptFileWithPassword(password, argv[3], argv[4]);
    else if (wcscmp(argv[1], L"decrypt") == 0)
        result = DecryptFileWithPassword(password, argv[3], argv[4]);
    printf("%ls: %d\n", argv[1], result);
    return result;
}

} // namespace

int main()
{
    int argc = 0;
    const CLocalMemory arguments(::CommandLineToArgvW(::GetCommandLineW(), &argc));
    if (!arguments)
        return 9;
    return Run(argc, static_cast<wchar_t**>(static_cast<void*>(arguments.Get())));
}
