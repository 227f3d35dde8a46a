/* The part of the C runtime's <stdio.h> the example host uses, for building
 * it in MSVC mode without Microsoft's headers: msvcrt.dll's printf */
#pragma once
int __cdecl printf(const char* format, ...);
/* what the compiler may turn a printf into */
int __cdecl puts(const char* text);
int __cdecl putchar(int c);
