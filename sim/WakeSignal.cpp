#include "sim/WakeSignal.h"

#include <cstdint>

#include "sim/LoopbackListener.h"

#if !defined(_WIN32)
#include <sys/eventfd.h>
#endif

namespace kxsim {

#if defined(_WIN32)

namespace {

// A connected pair on 127.0.0.1: a listener on a free port takes one connect and is closed.
bool ConnectPair(SimSocket& readEnd, SimSocket& writeEnd) {
    int port = 0;
    std::string reason;
    SimSocket listener = ListenLoopback(0, port, reason);
    if (listener == kNoSocket) return false;
    writeEnd = KxOpenTcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (writeEnd != kNoSocket && KxConnectSocket(writeEnd, address) == 0) {
        // the listener is non-blocking: the connect above has completed, so the accept finds it
        short revents = 0;
        if (KxWaitSocket(listener, POLLRDNORM, 5000, revents) > 0) readEnd = AcceptSocket(listener);
    }
    KxCloseSocket(listener);
    if (readEnd == kNoSocket || writeEnd == kNoSocket) {
        if (writeEnd != kNoSocket) KxCloseSocket(writeEnd);
        writeEnd = readEnd = kNoSocket;
        return false;
    }
    KxSetNonBlocking(writeEnd);
    SetNoDelay(writeEnd);
    return true;
}

}  // namespace

WakeSignal::WakeSignal() { ConnectPair(readEnd_, writeEnd_); }

WakeSignal::~WakeSignal() {
    if (readEnd_ != kNoSocket) KxCloseSocket(readEnd_);
    if (writeEnd_ != kNoSocket) KxCloseSocket(writeEnd_);
}

void WakeSignal::Signal() {
    // a full buffer means signals are already waiting: this one may be lost
    const char one = 1;
    if (writeEnd_ != kNoSocket) (void)KxSendNow(writeEnd_, &one, 1);
}

void WakeSignal::Drain() {
    char sink[256];
    while (readEnd_ != kNoSocket && KxReceiveSome(readEnd_, sink, sizeof sink) > 0) {
    }
}

#else

WakeSignal::WakeSignal() {
    readEnd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    writeEnd_ = readEnd_;
}

WakeSignal::~WakeSignal() {
    if (readEnd_ != kNoSocket) ::close(readEnd_);
}

void WakeSignal::Signal() {
    uint64_t one = 1;
    if (writeEnd_ != kNoSocket) (void)!::write(writeEnd_, &one, sizeof one);
}

void WakeSignal::Drain() {
    uint64_t count = 0;
    if (readEnd_ != kNoSocket) (void)!::read(readEnd_, &count, sizeof count);
}

#endif

}  // namespace kxsim
