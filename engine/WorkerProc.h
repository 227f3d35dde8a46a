#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "platform/Event.h"

class CEngineContext;
class CKestrix;

// What an engine and its worker thread share. Held by shared_ptr on both
// sides, so a worker the engine stopped waiting for never reaches freed state.
struct CWorkerState {
    CEventPtr done = std::make_shared<CEvent>(true);  // set by the worker as it ends

    // Held by the worker while it works on the engine (a wake-up's status
    // refresh, one item's dispatch). Cutting the worker off takes it, so it
    // waits at most for the item in hand; afterwards the worker never touches
    // the engine again. Taken with no other lock held; parsers take the store's
    // locks inside it.
    std::mutex gate;
    bool engineReachable = true;  // gate

    // Blocks until the worker is off the engine for good.
    void CutOff();
};

// The engine's handle on its running worker thread (CKestrix::m_hWorker).
struct CWorkerHandle {
    std::thread thread;
    std::shared_ptr<CWorkerState> state;
};

// The worker thread's body: waits on the engine's stop, line and curr-line
// events (stop first), refreshes the connection summary on every wake-up and
// at least every 3000 ms, and drains the inbound queue into its own protocol
// handler. Returns 0 when the stop event is signalled, or when it was cut off.
int WorkerProc(CKestrix* engine, CWorkerState& state);

// Starts a worker for engine; null when the thread could not be started.
CWorkerHandle* KxStartWorker(CKestrix* engine);

// Waits for a stopped worker: at most five rounds of at most 1000 ms, back
// as soon as it has ended. A worker still running then is not killed: it is
// left to finish on its own and listed in the context's abandonedWorkers.
// Called on the worker's own thread (its engine stopped or destroyed from
// inside the hook), it does not wait for itself: the worker is cut off at
// once (it holds its gate while the hook runs) and ends when the hook
// returns, touching nothing of the engine after. handle is null afterwards.
void KxStopWorker(CWorkerHandle*& handle, CEngineContext& context);

// Cuts every abandoned worker of the context off the engine (waiting for the
// item each may still have in hand). Call with no lock held.
void KxCutOffAbandonedWorkers(CEngineContext& context);
