#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "kestrix/DataStore.h"

class CEngineContext;
class CKestrix;

// How a reply wait ended.
enum class KxWaitEnd {
    kArrived,   // the awaited reply is in the store
    kTimedOut,  // the engine's time limit passed first
    kStopped,   // the engine was stopped, its events are closed, or its stop
                // flag stayed set through a quiet slice
};

// Whether the awaited reply is in the store; called with no lock held, it
// takes the store's locks it needs.
using KxReplyTest = std::function<bool(CDataStore& store)>;

// The wait of a blocking call, on a host thread, until deadline. Looks at the
// store at once and again after every item the worker applies (all waiters of
// an engine see every item), so a reply applied before the wait began still
// counts. Ends at the deadline to the millisecond, however many unrelated
// items keep arriving; with the stop flag set, after a quiet slice of 3500 ms
// (or at the deadline when that comes first).
KxWaitEnd KxWaitUntil(CKestrix& engine, std::chrono::steady_clock::time_point deadline, const KxReplyTest& arrived);
// The same with the engine's context in hand (null: none, the wait ends as stopped).
KxWaitEnd KxWaitUntil(CKestrix& engine, CEngineContext* context, std::chrono::steady_clock::time_point deadline,
                      const KxReplyTest& arrived);

// The engine's time limit (SetTimeOut) from start, as an unsigned number of
// milliseconds like the tick difference it stands for. The exact limit of the
// outcome call and of the C interface's calls.
std::chrono::steady_clock::time_point KxDeadlineFrom(CKestrix& engine, std::chrono::steady_clock::time_point start);

// The end of the waits of DoBlockAction, Login and WaitForData: the time limit
// from start, but never sooner than one 3500 ms slice after it. Hosts have
// always had at least that slice (a limit of 1000 ms or 0 still took an answer
// that came in 2 s); the wait still ends there, however many unrelated items
// keep arriving.
std::chrono::steady_clock::time_point KxLegacyDeadlineFrom(CKestrix& engine,
                                                           std::chrono::steady_clock::time_point start);

// Whether a request sent after since (a KxReplyMark) is answered: a reply of
// kind code, an error (1) or a rejected order (12) was applied after since.
// Takes storeLock; also notes the store's dataId in g_lastDataId.
bool KxAnsweredSince(CDataStore& store, int code, uint64_t since);

// The wait of DoBlockAction and Login. since is a KxReplyMark noted before the
// request went out. Ends when the request is answered (KxAnsweredSince). 0 = a reply came, 1 = gave up
// (time limit, stop). The first form's deadline is the engine's time limit
// from now (KxDeadlineFrom).
int KxWaitForReply(CKestrix& engine, int code, uint64_t since);
int KxWaitForReply(CKestrix& engine, int code, uint64_t since, std::chrono::steady_clock::time_point deadline);
int KxWaitForReply(CKestrix& engine, CEngineContext* context, int code, uint64_t since,
                   std::chrono::steady_clock::time_point deadline);
