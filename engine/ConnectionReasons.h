#pragma once

#include <cstddef>
#include <iterator>

#include "kestrix/Events.h"
#include "platform/ConnectionState.h"

// A connection's cause of change (KxConnectionCause, as the transport tells
// it) reaches the host unchanged as the event's reason (KxEventReason): each
// cause has the reason of the same number. The table pairs them, and the
// build stops when the two lists drift apart or a cause has no pair. (The
// reasons past the causes belong to reconnecting alone.)
namespace kx_connection_reasons {

struct Pair {
    KxConnectionCause cause;
    KxEventReason reason;
};

inline constexpr Pair kPairs[] = {
    {kCauseNone, kKxReasonNone},
    {kCauseClosedByServer, kKxReasonClosedByServer},
    {kCauseReset, kKxReasonReset},
    {kCauseCipherFailure, kKxReasonCipherFailure},
    {kCauseStopped, kKxReasonStopped},
    {kCauseConnectFailed, kKxReasonConnectFailed},
};

// Every cause from kCauseNone to kCauseLast paired, in order, with its reason
// of the same number.
constexpr bool EveryCauseIsItsReason() {
    if (std::size(kPairs) != static_cast<size_t>(kCauseLast) + 1) return false;
    for (size_t i = 0; i < std::size(kPairs); ++i) {
        if (static_cast<size_t>(kPairs[i].cause) != i) return false;
        if (static_cast<int>(kPairs[i].reason) != static_cast<int>(kPairs[i].cause)) return false;
    }
    return true;
}

static_assert(EveryCauseIsItsReason(), "KxConnectionCause and KxEventReason must keep the same numbers");

}  // namespace kx_connection_reasons

// The event reason a connection's cause is reported with.
constexpr KxEventReason KxReasonOfCause(KxConnectionCause cause) { return static_cast<KxEventReason>(cause); }
