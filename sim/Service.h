// What the event loop asks of a simulated server: it reports connections opening and closing and
// hands over each complete request line; the server answers by adding outgoing messages, which
// may go to any of its connections (pushes) and may ask for the connection to be closed after.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/FaultPlan.h"
#include "sim/RequestLine.h"

namespace kxsim {

struct Outgoing {
    int conn = 0;
    std::string bytes;
    bool closeAfter = false;
};

using Outbox = std::vector<Outgoing>;

class Service {
public:
    virtual ~Service() = default;
    virtual void OnOpened(int /*conn*/) {}
    virtual void OnLine(int conn, const RequestLine& request, Outbox& out) = 0;
    virtual void OnClosed(int /*conn*/) {}
};

// A server side that also sends on a clock of its own (a replayed session): the loop wakes at its
// next due time and lets it add what is due by then.
class PacedSource {
public:
    virtual ~PacedSource() = default;
    virtual std::optional<SimTime> NextDue() const = 0;
    virtual void RunDue(SimTime now, Outbox& out) = 0;
};

}  // namespace kxsim
