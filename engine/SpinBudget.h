#pragma once

// Whether a worker may spin for a reply that is due instead of sleeping at
// once. A spin saves a sleep and a cross-core wake-up only while a CPU is
// free for it; with every CPU busy it takes time from the very threads that
// carry the reply (the server, the receive thread), and many engines'
// workers spinning at once cost more than all their wake-ups.
//
// The count is process-wide: each blocking call's reply wait in progress, on
// any engine, stands for one busy thread (its request's chain of threads runs
// one at a time), each spinning worker for another. A worker may spin only
// while all of them fit in the CPUs the process may run on.

// A reply wait began or ended (any engine, any host thread).
void KxReplyWaitBegan();
void KxReplyWaitEnded();

// Held by a worker for the length of one spin. Not held: sleep at once.
class CSpinSlot {
public:
    CSpinSlot();
    ~CSpinSlot();
    CSpinSlot(const CSpinSlot&) = delete;
    CSpinSlot& operator=(const CSpinSlot&) = delete;

    bool Held() const { return m_held; }

private:
    bool m_held;
};

// The CPUs this process may run on, read once (at least 1).
int KxUsableCpus();
