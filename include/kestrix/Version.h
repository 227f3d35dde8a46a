#pragma once

// The version of the Kestrix headers a program is compiled against. The
// library reports its own through an exported call (see Kestrix.h); a host
// compares the two to make sure header and library match. Plain macros only,
// so C programs and the tools can include this header too.
#define KESTRIX_VERSION_MAJOR 0
#define KESTRIX_VERSION_MINOR 2
#define KESTRIX_VERSION_PATCH 0
#define KESTRIX_VERSION_STRING "0.2.0"
