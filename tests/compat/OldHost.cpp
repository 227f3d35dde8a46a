// A host program as one built against the 0.1.0 headers (abi/0.1.0/include)
// and never rebuilt: it runs a whole session on today's libkestrix.so.0.
// Built twice, with and without run-time type information.
//
// old-host SSM_PORT ITS_PORT CURR_PORT MODE [TRUST_PEM_FILE]
// MODE 0 plain, 1 cipher. Exit status 0 when every step held; otherwise the
// failed step is named on standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kestrix/CipherTrust.h"
#include "kestrix/Kestrix.h"

namespace {

// A host's own classes derived from library classes, with members of their
// own after the library's.
class HostVerify : public CAction_Verify {
public:
    int m_hostMark = 0x5eed;
};

class HostOrder : public CAction_AddOrder {
public:
    int GetReplyCode() override { return 7; }  // as the library's, overridden
    CString m_hostNote = "the host's own";
};

bool Fail(const char* step, const std::string& detail = "") {
    std::fprintf(stderr, "old host: %s failed%s%s\n", step, detail.empty() ? "" : ": ", detail.c_str());
    return false;
}

// Polls done() every 10 ms for at most 10 s.
template <class Done>
bool WaitUntil(Done done) {
    for (int waited = 0; waited < 10000; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

bool RunSession(CKestrix& engine, const char* user, const int ports[3], int mode) {
    if (engine.m_useCurr != 0 || engine.m_netReady != 1) return Fail("the public members' defaults");
    if (engine.Start(mode) != 1) return Fail("Start");
    CAction_CreatSession login;
    login.m_userId = user;
    login.m_password = user;
    if (engine.Login(login, "127.0.0.1", ports[0], "127.0.0.1", ports[1], "127.0.0.1", ports[2]) != 1)
        return Fail("Login", std::string(login.m_errorCode) + " " + login.m_errorText.GetString());
    if (login.m_retSessionId.IsEmpty() || login.m_retUserId != user) return Fail("Login's results");
    if (engine.m_netReady != 1 || engine.GetSSMStatu() != 2 || engine.GetITSStatu() != 2)
        return Fail("the connections' state after Login");

    HostVerify verify;
    verify.m_sessionId = login.m_retSessionId;
    verify.m_userId = user;
    if (engine.DoBlockAction(verify) != 1 || verify.m_done != 1) return Fail("a blocking verify");
    if (verify.m_hostMark != 0x5eed) return Fail("the host class's own member after the verify");

    USER_QX_DATA::session session;
    if (engine.GetSession(session) != 1 || session.tag191.IsEmpty()) return Fail("GetSession");
    const CString account = session.tag191;

    CAction_QueryAccount query;
    query.m_account = account;
    engine.DoBlockAction(query);  // a query returns 0, answered or not
    CArray<CQX_Currency, CQX_Currency&> currencies;
    if (!WaitUntil([&] { return engine.GetAccount(currencies) == 1 && currencies.GetSize() > 0; }))
        return Fail("GetAccount's currencies", std::to_string(currencies.GetSize()) + " rows");

    HostOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "100.00";
    order.m_tag40 = 2, order.m_account = account;
    if (engine.DoAction(order) != 1) return Fail("DoAction of an order");
    USER_QX_DATA::order book;
    if (!WaitUntil([&] { return engine.GetOrder(book) == 1 && book.rows.GetSize() == 1; }))
        return Fail("GetOrder", std::to_string(book.rows.GetSize()) + " rows");
    const USER_QX_DATA::orderItem& row = book.rows[0];
    if (row.orderNo.IsEmpty() || row.contract != "FUTA" || row.quantity != "1" || book.id == 0)
        return Fail("the order's row", std::string(row.contract) + " " + row.quantity.GetString());
    USER_QX_DATA::order working;
    if (engine.GetModifyOrder(working) != 1 || working.rows.GetSize() != 1) return Fail("GetModifyOrder");
    if (order.m_hostNote != "the host's own") return Fail("the host class's own member after the order");

    CAction_CancelOrder cancel;
    cancel.m_orderId = row.orderNo;
    if (engine.DoAction(cancel) != 1) return Fail("DoAction of a cancel");
    if (!WaitUntil([&] { return engine.GetFinishOrder(working) == 1 && working.rows.GetSize() == 1; }))
        return Fail("GetFinishOrder after the cancel");

    // A buy at any price fills at the market: at least two FUTA held.
    HostOrder taken;
    taken.m_tag0 = "FUTA", taken.m_tag11 = "0", taken.m_tag4 = "2", taken.m_tag3 = "99999.00";
    taken.m_tag40 = 2, taken.m_account = account;
    if (engine.DoAction(taken) != 1) return Fail("DoAction of a filled order");
    CAction_QueryPosition positionQuery;
    positionQuery.m_account = account;
    USER_QX_DATA::position positions;
    if (!WaitUntil([&] {
            engine.DoBlockAction(positionQuery);
            return engine.GetPosition(positions) == 1 && positions.rows.GetSize() > 0;
        }))
        return Fail("GetPosition");
    bool heldFuta = false;
    for (const USER_QX_DATA::positionItem& held : positions.rows)
        heldFuta = heldFuta || (held.contract == "FUTA" && std::atoi(held.quantity) >= 2);
    if (!heldFuta) return Fail("the position's rows", std::to_string(positions.rows.GetSize()) + " rows, no FUTA");

    CAction_TerminateSession logout;
    logout.m_sessionId = login.m_retSessionId;
    logout.m_userId = user;
    engine.LogOut(logout);
    engine.StopNet();
    if (engine.Stop() != 1) return Fail("Stop");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SSM_PORT ITS_PORT CURR_PORT MODE [TRUST_PEM_FILE]\n", argv[0]);
        return 2;
    }
    const int ports[3] = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
    const int mode = std::atoi(argv[4]);
    if (mode != 0 && (argc < 6 || KxCipherSetTrustFile(argv[5]) != 1)) {
        Fail("taking the trust anchor");
        return 1;
    }
    // On the heap and on the stack, as hosts hold an engine: either way with
    // the size the 0.1.0 header gives it. One demo user each, so each book
    // starts empty.
    CKestrix* onHeap = new CKestrix;
    const bool heapRan = RunSession(*onHeap, "demo", ports, mode);
    delete onHeap;
    if (!heapRan) return 1;
    CKestrix onStack;
    return RunSession(onStack, "trader", ports, mode) ? 0 : 1;
}
