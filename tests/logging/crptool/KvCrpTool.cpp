// Enciphers or deciphers one file as the log file output does, for checks by other tools:
//   kv_crp_tool encrypt|decrypt <password> <source> <destination>
// The exit code is the function's result (9 for a bad command line). Also packs one file
// through the zip wrapper and the zip library beside the tool (exit code 0 on success):
//   kv_crp_tool zip <archive> <file>
#include "logging/CInfoZip.h"
#include "logging/PasswordFileCipher.h"

#include <cstdio>
#include <cstring>

namespace {

int Zip(const char* archive, const char* file)
{
    const CString wideArchive(archive), wideFile(file);
    LPCWSTR files[] = {wideFile};
    CInfoZip zip;
    return zip.Zip(wideArchive, files, 1) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "zip") == 0)
        return Zip(argv[2], argv[3]);
    if (argc != 5) {
        fprintf(stderr, "usage: kv_crp_tool encrypt|decrypt <password> <source> <destination>\n");
        return 9;
    }
    int result = 9;
    if (strcmp(argv[1], "encrypt") == 0)
        result = EncryptFileWithPassword(argv[2], argv[3], argv[4]);
    else if (strcmp(argv[1], "decrypt") == 0)
        result = DecryptFileWithPassword(argv[2], argv[3], argv[4]);
    printf("%s: %d\n", argv[1], result);
    return result;
}
