#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/EngineContext.h"
#include "engine/LoggedText.h"
#include "engine/ReloadAnswers.h"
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
// beside the received lines: once every reload query is answered and none
// was refused (CReloadAnswers), the book is settled from the order history
// (KxSettleFromHistory) and the live orders no image confirmed are marked
// unconfirmed (CReloadWatch). The log shows where a reload begins (its
// first query sent after an attempt's note) and where one ends unsettled
// (the attempt's "not reconciled" note). A replay tells it every record in
// order (Logged) and every item it fed (Applied), and the book is settled at
// the same point as it was live.
class CReplayReload {
public:
    CReplayReload() = default;
    ~CReplayReload();
    CReplayReload(const CReplayReload&) = delete;
    CReplayReload& operator=(const CReplayReload&) = delete;

    void Logged(CKestrix& engine, const KxLoggedText& kind, std::string_view text);
    void Applied(CKestrix& engine);

private:
    enum Step { kIdle, kAttempted, kWaiting };
    void Abandon();

    Step m_step = kIdle;
    CEngineContextPtr m_context;            // kWaiting: the replaying engine's
    std::optional<CReloadBefore> m_before;  // kWaiting: the store before the queries
};
