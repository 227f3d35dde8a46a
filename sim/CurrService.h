// The third server: it takes any line without answering (ping included) and pushes a quote
// ("update|<contract>|...") to every connection whenever a contract's price changes.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "sim/Market.h"
#include "sim/Service.h"
#include "sim/SimClock.h"

namespace kxsim {

class CurrService : public Service {
public:
    CurrService(const Market& market, const SimClock& clock) : market_(market), clock_(clock) {}
    void OnOpened(int conn) override { conns_.insert(conn); }
    void OnLine(int, const RequestLine&, Outbox&) override {}
    void OnClosed(int conn) override { conns_.erase(conn); }
    void OnPrice(const std::string& contract, Outbox& out);

private:
    const Market& market_;
    const SimClock& clock_;
    std::set<int> conns_;
    int64_t sequence_ = 0;
};

}  // namespace kxsim
