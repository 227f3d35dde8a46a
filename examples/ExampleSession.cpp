/*
 * Runs a small order session: start the engine, log in, place orders, wait for a status and print
 * the book. Open has to succeed first, because it fills the account that PlaceWorkingOrder puts
 * into its order. Results are found by polling the engine's copies of the book and of the last
 * rejection. The destructor undoes just the steps that the two flags record, so a caller has
 * nothing to clean up after a failed Open.
 */
#include "ExampleSession.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

constexpr int kWaitMs = 5000;  // for an order image

// Polls done() every 10 ms for at most kWaitMs.
template <class Done>
bool WaitUntil(Done done) {
    // Counts sleeps rather than clock time: at most 500 of 10 ms, plus whatever the done() calls
    // take.
    for (int waited = 0; waited < kWaitMs; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more look, for an answer that came during the last sleep.
    return done();
}

}  // namespace

ExampleSession::~ExampleSession() {
    // Logging out comes before StopNet, while the network is still there to carry the request.
    if (m_loggedIn) {
        CAction_TerminateSession logout;
        logout.m_userId = m_user;
        m_engine.LogOut(logout);
    }
    if (m_started) {
        m_engine.StopNet();
        m_engine.Stop();
    }
}

bool ExampleSession::Open(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SSM_PORT ITS_PORT (password in KX_PASSWORD)\n", argv[0]);
        return false;
    }
    // The division drops the last two digits: 10203 and 10299 both give 102 and match, 10300 does
    // not.
    if (KxVersionNumber() / 100 != KESTRIX_VERSION_NUMBER / 100) {  // major and minor must match
        std::printf("library %s, headers %s\n", KxVersion(), KESTRIX_VERSION_STRING);
        return false;
    }
    m_started = m_engine.Start(0) == 1;  // 0: plain mode
    if (!m_started) return false;
    const char* password = std::getenv("KX_PASSWORD");
    CAction_CreatSession login;
    login.m_userId = m_user = "demo";
    login.m_password = password != nullptr ? password : "";
    // A return of 1 alone is not enough; without a session id the login counts as failed.
    if (m_engine.Login(login, "127.0.0.1", std::atoi(argv[1]), "127.0.0.1", std::atoi(argv[2]), "", 0) != 1 ||
        login.m_retSessionId.IsEmpty()) {
        std::printf("login failed: %s %s\n", login.m_errorCode.GetString(), login.m_errorText.GetString());
        return false;
    }
    m_loggedIn = true;
    USER_QX_DATA::session session;
    m_engine.GetSession(session);
    m_account = session.tag191;
    return true;
}

bool ExampleSession::Place(CAction& request, int count, std::vector<std::string>& numbers) {
    auto inBook = [this] {
        std::vector<std::string> all;
        USER_QX_DATA::order book;
        m_engine.GetOrder(book);
        for (const USER_QX_DATA::orderItem& row : book.rows) all.push_back(row.orderNo.GetString());
        return all;
    };
    // Noted before the request goes out, or a row that arrives quickly would be taken for an old
    // one.
    const std::vector<std::string> before = inBook();
    const std::set<std::string> known(before.begin(), before.end());
    USER_QX_DATA::errorder rejected;
    m_engine.GetErrorOrder(rejected);
    // An earlier rejection may still be stored, so only a changed id means a new one.
    const int rejectedBefore = rejected.id;
    m_engine.DoAction(request);
    bool placed = WaitUntil([&] {
        m_engine.GetErrorOrder(rejected);
        // Either outcome ends the wait: with 3 rows before and a count of 2, a new rejection or a
        // fifth row.
        return rejected.id != rejectedBefore || inBook().size() >= before.size() + static_cast<size_t>(count);
    });
    // Looked at before placed, which is true after a rejection as well.
    if (rejected.id != rejectedBefore) {
        std::printf("rejected: error %s: %s\n", rejected.current.tag39.GetString(), rejected.current.tag25.GetString());
        return false;
    }
    if (!placed) {
        std::printf("no answer yet: the order may be working\n");
        return false;
    }
    numbers.clear();
    // The set only filters, so the new numbers keep the order of the book.
    for (const std::string& number : inBook())
        if (!known.count(number)) numbers.push_back(number);
    return true;
}

bool ExampleSession::PlaceWorkingOrder(std::string& orderNo) {
    CAction_AddOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";
    order.m_tag40 = 2, order.m_account = m_account;
    std::vector<std::string> placed;
    // False can also mean that the order was placed but was not seen as working in time; orderNo
    // is then left untouched.
    if (!Place(order, 1, placed) || !WaitForStatus(placed[0], "1")) return false;  // 1: working
    orderNo = placed[0];
    return true;
}

bool ExampleSession::WaitForStatus(const std::string& orderNo, const char* status) {
    // The status has to match at one of the polls; an order that is not in the book yet just means
    // another round.
    return WaitUntil([&] {
        USER_QX_DATA::order book;
        m_engine.GetOrder(book);
        for (const USER_QX_DATA::orderItem& row : book.rows)
            if (row.orderNo == orderNo.c_str()) return row.status == status;
        return false;
    });
}

void ExampleSession::PrintBook() {
    USER_QX_DATA::order book, live;
    // The book is read before the live orders, so an order that ends between the two calls prints
    // as done beside its older status.
    m_engine.GetOrder(book);
    m_engine.GetLiveOrder(live);  // waiting (0), working (1), partly filled (2): the server may still fill them
    std::set<std::string> liveNumbers;
    for (const USER_QX_DATA::orderItem& row : live.rows) liveNumbers.insert(row.orderNo.GetString());
    for (const USER_QX_DATA::orderItem& row : book.rows)
        std::printf("%s %s %s %s @ %s status %s (%s)\n", row.orderNo.GetString(), row.contract.GetString(),
                    row.side == "0" ? "buy" : "sell", row.quantity.GetString(), row.price.GetString(),
                    row.status.GetString(), liveNumbers.count(row.orderNo.GetString()) != 0 ? "live" : "done");
}
