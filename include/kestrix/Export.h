#pragma once

// Symbols of libkestrix are hidden by default; everything a host program
// links against carries KESTRIX_API.
//
// Windows: the DLL exports exactly these (the library's own build defines
// KESTRIX_BUILDING_LIBRARY); a host imports them. Programs that link the
// library's objects statically define KESTRIX_STATIC.
#if defined(_WIN32)
#if defined(KESTRIX_BUILDING_LIBRARY)
#define KESTRIX_API __declspec(dllexport)
#elif defined(KESTRIX_STATIC)
#define KESTRIX_API
#else
#define KESTRIX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KESTRIX_API __attribute__((visibility("default")))
#else
#define KESTRIX_API
#endif

// Marks a member function taking a printf format (argument formatIndex,
// counting the object as 1) and its arguments, for the compiler to check.
#if defined(__MINGW32__)
#define KESTRIX_PRINTF_MEMBER(formatIndex, firstArg) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArg)))
#elif defined(__GNUC__)
#define KESTRIX_PRINTF_MEMBER(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define KESTRIX_PRINTF_MEMBER(formatIndex, firstArg)
#endif
