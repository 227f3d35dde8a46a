#pragma once

// Whether a CPU is free for a thread to spin on (an engine's worker for a
// reply that is due) instead of sleeping at once, or for work left to later
// (the encrypted log's records). A spin saves a sleep and a cross-core
// wake-up only while a CPU is free for it; with every CPU busy it takes time
// from the very threads that carry the reply (the server, the receive
// thread), and many threads spinning at once cost more than all their
// wake-ups.
//
// The count is process-wide: each blocking call in progress, on any engine,
// stands for one busy thread (its request's chain of threads runs one at a
// time), each spinning thread for another. A thread may spin only while all
// of them fit in the CPUs the process may run on.

// Counts a blocking call for as long as it lasts, from before its request's
// log record and send to the end of its reply wait: a call waiting for its
// turn at the log is as much in flight as one waiting for its reply. Marks
// nested on one thread (a call's own reply wait) count once.
class CCallInFlight {
public:
    CCallInFlight();
    ~CCallInFlight();
    CCallInFlight(const CCallInFlight&) = delete;
    CCallInFlight& operator=(const CCallInFlight&) = delete;
};

// Held by a spinning thread for the length of one spin. Not held: sleep at once.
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

// Whether one more busy thread would still fit in the CPUs (the rule a spin
// slot follows), without taking anything: for work that is cheaper done
// later on another CPU only while one is free.
bool KxCpuToSpare();

// The CPUs this process may run on, read once (at least 1).
int KxUsableCpus();
