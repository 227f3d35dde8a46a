#pragma once

// The version of the Kestrix headers a program is compiled against, and the
// calls that report the version of the library it runs with. A host compares
// the two to make sure header and library match:
//
//     if (KxVersionNumber() / 100 != KESTRIX_VERSION_NUMBER / 100) ...
//
// Macros and plain C declarations only, so C programs can include this header.
#include "kestrix/Export.h"

#define KESTRIX_VERSION_MAJOR 0
#define KESTRIX_VERSION_MINOR 2
#define KESTRIX_VERSION_PATCH 0
#define KESTRIX_VERSION_STRING "0.2.0"
// MAJOR * 10000 + MINOR * 100 + PATCH: 0.2.0 is 200, 1.4.12 is 10412.
#define KESTRIX_VERSION_NUMBER \
    (KESTRIX_VERSION_MAJOR * 10000 + KESTRIX_VERSION_MINOR * 100 + KESTRIX_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @brief The version of the loaded library, "MAJOR.MINOR.PATCH".
 *
 * @return A static, NUL-terminated string owned by the library, valid for as
 *         long as the library is loaded; never null. It equals the
 *         KESTRIX_VERSION_STRING the library was built with.
 * @par Thread
 *         Any thread, at any time, with or without an engine object.
 * @par Blocking
 *         Never blocks; takes no lock.
 */
KESTRIX_API const char* KxVersion(void);

/**
 * @brief The version of the loaded library as one number,
 *        MAJOR * 10000 + MINOR * 100 + PATCH (the form of KESTRIX_VERSION_NUMBER).
 *
 * @return The number, 200 for 0.2.0.
 * @par Thread
 *         Any thread, at any time, with or without an engine object.
 * @par Blocking
 *         Never blocks; takes no lock.
 */
KESTRIX_API int KxVersionNumber(void);

/**
 * @brief The name and version of the TLS library the loaded library runs
 *        cipher mode with, as that library reports it ("OpenSSL 3.0.22 27 Jan 2026").
 *
 * On Linux it is the system's libssl the library loaded, and follows its
 * updates; in the Windows DLL it is the OpenSSL linked into the DLL, fixed
 * when the DLL was built (its README names the version too).
 *
 * @return A static, NUL-terminated string owned by the library, valid for as
 *         long as the library is loaded; never null.
 * @par Thread
 *         Any thread, at any time, with or without an engine object.
 * @par Blocking
 *         Never blocks; takes no lock.
 */
KESTRIX_API const char* KxTlsLibraryVersion(void);

#ifdef __cplusplus
}
#endif
