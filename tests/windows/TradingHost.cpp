// A host program that uses only the installed interface: logs in, places an
// order, waits for its image and logs out. The Windows end-to-end run starts
// it under Wine against the native simulator.
//
//   kestrix-trading-host plain|cipher SSM_PORT ITS_PORT [TRUST_PEM_FILE]
//
// Exit code 0 when the order came back in the book, 1 when a step failed.
#include <kestrix/CipherTrust.h>
#include <kestrix/Kestrix.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

int Fail(const char* step, const CAction_CreatSession* login = nullptr) {
    std::printf("%s failed", step);
    if (login != nullptr) std::printf(": %s %s", login->m_errorCode.GetString(), login->m_errorText.GetString());
    std::printf("\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const bool cipher = std::strcmp(argv[1], "cipher") == 0;
    if (cipher && (argc < 5 || KxCipherSetTrustFile(argv[4]) != 1)) return Fail("trust");
    CKestrix engine;
    if (engine.Start(cipher ? 1 : 0) != 1) return Fail("start");
    CAction_CreatSession login;
    login.m_userId = "demo";
    login.m_password = "demo";
    if (!engine.Login(login, "127.0.0.1", std::atoi(argv[2]), "127.0.0.1", std::atoi(argv[3]), "", 0) ||
        login.m_retSessionId.IsEmpty())
        return Fail("login", &login);
    CAction_AddOrder order;  // buy 1 FUTA at 4480.00, a limit order
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";
    order.m_tag40 = 2, order.m_account = "DEMO001";
    int seen = engine.GetOrderID();
    engine.DoAction(order);
    for (int i = 0; i < 1000 && engine.GetOrderID() == seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    USER_QX_DATA::order book;
    if (!engine.GetOrder(book) || book.rows.IsEmpty()) return Fail("order image");
    for (const USER_QX_DATA::orderItem& row : book.rows)
        std::printf("order %s %s %s @ %s status %s\n", row.orderNo.GetString(), row.contract.GetString(),
                    row.quantity.GetString(), row.price.GetString(), row.status.GetString());
    CAction_TerminateSession logout;
    logout.m_userId = "demo";
    engine.LogOut(logout);
    engine.StopNet();
    engine.Stop();
    std::printf("traded in %s mode\n", cipher ? "cipher" : "plain");
    return 0;
}
