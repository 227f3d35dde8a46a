/* The program's entry for a host built in MSVC mode without Microsoft's C
 * runtime: asks msvcrt.dll for the arguments, as its own start-up code
 * would, runs main and ends the process with its status. */
#include <stdlib.h>

int main(int argc, char** argv);
int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expand, int* startup);

void __cdecl mainCRTStartup(void) {
    int argc = 0;
    char** argv = 0;
    char** env = 0;
    int startup = 0;
    __getmainargs(&argc, &argv, &env, 0, &startup);
    exit(main(argc, argv));
}
