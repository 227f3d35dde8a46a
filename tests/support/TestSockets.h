#pragma once

#include <string>

#include "platform/Socket.h"

// What the test servers need beyond the library's socket seam, on POSIX
// sockets or Winsock: a loopback listener, accepting, polling several
// sockets, and a wake-up a server's poll can include.

#if defined(_WIN32)
using TestPollEntry = WSAPOLLFD;
inline int PollSockets(TestPollEntry* entries, int count, int timeoutMs) {
    return ::WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
}
#else
using TestPollEntry = pollfd;
inline int PollSockets(TestPollEntry* entries, int count, int timeoutMs) {
    return ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
}
#endif

// A socket listening on 127.0.0.1 at a port the system picks (written to
// port); receiveBuffer > 0 sets the receive buffer accepted sockets inherit.
// kNoSocket on failure.
KxSocketHandle ListenLoopback(int receiveBuffer, int& port);

// The port a socket is bound to.
int BoundPort(KxSocketHandle sock);

// The next connection on listener, or kNoSocket once the listener is stopped.
KxSocketHandle AcceptClient(KxSocketHandle listener);

// Ends a listener that another thread may be blocked on in AcceptClient:
// WakeAccept makes that call return, and once the thread has ended,
// CloseWokenListener releases the listener. (A shut down listener ends
// accept on POSIX systems, where it is closed only afterwards so its number
// cannot be reused under the thread; Windows needs the close itself.)
void WakeAccept(KxSocketHandle listener);
void CloseWokenListener(KxSocketHandle listener);

// A blocking client connected to 127.0.0.1:port, or kNoSocket.
KxSocketHandle ConnectLoopbackClient(int port);

// Two connected stream sockets with small buffers, so a few kilobytes that
// nobody reads fill them: a socketpair on POSIX systems, a loopback TCP
// connection on Windows. False when none could be made.
bool ConnectedPair(KxSocketHandle ends[2]);
void ClosePair(KxSocketHandle ends[2]);

// Closing sock sends a reset instead of an orderly close.
void ResetOnClose(KxSocketHandle sock);

// The whole of bytes on sock; false when the peer is gone.
bool SendAllBytes(KxSocketHandle sock, const std::string& bytes);

// A one-way wake-up channel: Wake writes a byte from any thread, ReadEnd is
// polled for input, Take reads the byte. A pipe on POSIX systems, a
// connected loopback pair on Windows.
class WakeChannel {
public:
    WakeChannel();
    ~WakeChannel();
    WakeChannel(const WakeChannel&) = delete;
    WakeChannel& operator=(const WakeChannel&) = delete;

    bool Ready() const { return m_read != kNoSocket && m_write != kNoSocket; }
    void Wake(char why);
    bool Take(char& why);
    KxSocketHandle ReadEnd() const { return m_read; }

private:
    KxSocketHandle m_read = kNoSocket;
    KxSocketHandle m_write = kNoSocket;
};
