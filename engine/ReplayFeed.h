#pragma once

#include <cstdint>
#include <string_view>

#include "engine/LoggedText.h"
#include "kestrix/CString.h"

class CKestrix;

// Hands a recorded item (a received line read back from a log) to a started
// engine's worker exactly as its connection connectionId would have queued it,
// and returns once the worker has applied it and handed its events to the
// host's hook: the next item, and anything the caller reads, come after it.
// The engine needs no connection: the parse and apply path is the worker's own.
// false when the engine is not started or the item was not applied within
// timeoutMs.
bool KxFeedRecorded(CKestrix& engine, int connectionId, const CString& item, int timeoutMs);

// The part of a reconnect's reload that the reconnect thread does itself,
// beside the received lines: once the reload's fills query is answered (fills,
// an error or a rejected order applied after the mark it took before sending
// the query), the book is settled from the order history
// (KxSettleFromHistory). The log shows both ends: the attempt's note and the
// fills query sent. A replay tells it every record in order (Logged) and every
// item it fed (Applied), and the book is settled at the same point.
class CReplayReload {
public:
    void Logged(CKestrix& engine, const KxLoggedText& kind, std::string_view text);
    void Applied(CKestrix& engine);

private:
    enum Step { kIdle, kAttempted, kWaiting };
    Step m_step = kIdle;
    uint64_t m_mark = 0;
};
