/*
 * Starts Winsock once and keeps the outcome.
 */
#if defined(_WIN32)
#include "platform/Socket.h"

namespace {

bool StartWinsock() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    // WSAStartup can succeed with a lower version; that start is then undone.
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        ::WSACleanup();
        return false;
    }
    return true;
}

}  // namespace

bool KxSocketsReady() {
    static const bool ready = StartWinsock();  // thread-safe, once per process
    return ready;
}
#endif
