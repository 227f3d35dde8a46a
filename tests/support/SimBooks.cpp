#include "tests/support/SimBooks.h"

#include <algorithm>

#include "tests/support/TestServerIdentity.h"

namespace kxtest {

OrderStatuses EngineOrderStatuses(CKestrix& engine) {
    USER_QX_DATA::order book;
    engine.GetOrder(book);
    OrderStatuses statuses;
    for (int i = 0; i < book.rows.GetSize(); ++i)
        statuses[book.rows.GetAt(i).orderNo.ToStdString()] = book.rows.GetAt(i).status.ToStdString();
    return statuses;
}

OrderStatuses SimOrderStatuses(kxsim::Simulator& sim, const std::string& account) {
    OrderStatuses statuses;
    for (const std::string& orderNo : sim.OrdersOf(account)) statuses[orderNo] = sim.OrderStatus(orderNo);
    return statuses;
}

size_t SimOrderRequests(kxsim::Simulator& sim) {
    const auto lines = sim.Received(kxsim::kIts);
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("ORD|", 0) == 0; }));
}

kxsim::SimOptions SimOptionsFor(bool cipher) {
    kxsim::SimOptions options;
    if (cipher) {
        const TestCertificates& certs = SharedTestServerIdentity().certs;
        options.cipher = true;
        options.certificatePem = certs.serverCertPem;
        options.keyPem = certs.serverKeyPem;
        KxCipherSetTrustPem(certs.caPem.c_str());
    }
    return options;
}

bool RestartForgetful(std::unique_ptr<kxsim::Simulator>& sim, kxsim::SimOptions options, std::string* error) {
    options.ssmPort = sim->Port(kxsim::kSsm);
    options.itsPort = sim->Port(kxsim::kIts);
    options.currPort = sim->Port(kxsim::kCurr);  // an engine that logged in with curr reconnects to it too
    // The books are lost, the numbering is not: a new order never takes a lost order's number.
    options.firstOrderNo = sim->NextOrderNo();
    sim.reset();  // its ports are free once it is gone
    sim = std::make_unique<kxsim::Simulator>(options);
    return sim->Start(error);
}

}  // namespace kxtest
