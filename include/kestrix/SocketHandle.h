#pragma once

#include <cstdint>

// The handle of an open socket as the public records hold it: a file
// descriptor on POSIX systems, a SOCKET (pointer-sized) on Windows.
// kNoSocket is what a record holds when there is none.
#if defined(_WIN32)
using KxSocketHandle = uintptr_t;
inline constexpr KxSocketHandle kNoSocket = ~static_cast<uintptr_t>(0);  // INVALID_SOCKET
#else
using KxSocketHandle = int;
inline constexpr KxSocketHandle kNoSocket = -1;
#endif
