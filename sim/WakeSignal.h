// What wakes the event loop's poll from another thread: an eventfd on Linux, a connected pair of
// loopback sockets on Windows (WSAPoll waits on sockets only). Signal may be called from any
// thread; Drain and the handle belong to the polling thread. Signals that pile up before a Drain
// count as one.
#pragma once

#include "sim/SimSocket.h"

namespace kxsim {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // False when the signal could not be made; Signal and Drain then do nothing.
    bool Ready() const { return readEnd_ != kNoSocket; }
    // What to poll for reading.
    SimSocket Handle() const { return readEnd_; }
    void Signal();
    // Takes the pending signals, so the next poll waits again.
    void Drain();

private:
    SimSocket readEnd_ = kNoSocket;
    SimSocket writeEnd_ = kNoSocket;  // the same eventfd as readEnd_ on Linux
};

}  // namespace kxsim
