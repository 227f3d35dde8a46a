/* The part of <stdlib.h> the example host uses (msvcrt.dll's). */
#pragma once
int __cdecl atoi(const char* text);
__declspec(noreturn) void __cdecl exit(int status);
