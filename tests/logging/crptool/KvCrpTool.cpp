// Enciphers or deciphers one file as the log file output does, for checks by other tools:
//   kv_crp_tool encrypt|decrypt <password> <source> <destination>
// The exit code is the function's result (9 for a bad command line).
#include "logging/PasswordFileCipher.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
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
