// Change an order: a limit order for 1 FUTA at 4480.00 becomes 2 at 4481.00.
#include "ExampleSession.h"

#include <chrono>
#include <thread>

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";
    order.m_tag40 = 2, order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 1, placed)) return 1;
    const int seen = session.Engine().GetOrderID();
    CAction_ChangeOrder change;
    change.m_orderId = placed[0].c_str(), change.m_tag4 = 2, change.m_tag3 = "4481.00";
    session.Engine().DoAction(change);
    // The order's next image carries the new quantity and price.
    for (int i = 0; i < 500 && session.Engine().GetOrderID() == seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    session.PrintBook();
    return 0;
}
