// A host program: log in, place an order, wait for its image, print the book.
// Usage: host_example SSM_PORT ITS_PORT (servers on 127.0.0.1, user "demo").
#include <kestrix/Kestrix.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    CKestrix engine;
    engine.Start(0);  // 0: plain mode
    CAction_CreatSession login;
    login.m_userId = "demo";
    login.m_password = std::getenv("KX_PASSWORD") ? std::getenv("KX_PASSWORD") : "";
    if (!engine.Login(login, "127.0.0.1", std::atoi(argv[1]), "127.0.0.1", std::atoi(argv[2]), "", 0) ||
        login.m_retSessionId.IsEmpty()) {
        std::printf("login failed: %s %s\n", login.m_errorCode.GetString(), login.m_errorText.GetString());
        return 1;
    }
    CAction_AddOrder order;  // buy 1 FUTA at 4480.00, a limit order (tag 40 = 2)
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";
    order.m_tag40 = 2, order.m_account = "DEMO001";
    int seen = engine.GetOrderID();
    engine.DoAction(order);
    for (int i = 0; i < 500 && engine.GetOrderID() == seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    USER_QX_DATA::order book;
    if (!engine.GetOrder(book)) return 1;
    for (const USER_QX_DATA::orderItem& row : book.rows)
        std::printf("%s %s %s %s @ %s status %s\n", row.orderNo.GetString(), row.contract.GetString(),
                    row.side == "0" ? "buy" : "sell", row.quantity.GetString(), row.price.GetString(),
                    row.status.GetString());
    CAction_TerminateSession logout;
    logout.m_userId = "demo";
    engine.LogOut(logout);
    engine.StopNet();
    engine.Stop();
    return 0;
}
