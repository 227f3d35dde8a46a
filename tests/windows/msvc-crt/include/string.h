/* The part of <string.h> the example host uses (msvcrt.dll's). */
#pragma once
#include <stddef.h>
void* __cdecl memset(void* to, int value, size_t size);
int __cdecl strcmp(const char* a, const char* b);
