// Change an order: a limit order for 1 FUTA at 4480.00 becomes 2 at 4481.00.
#include "ExampleSession.h"

#include <chrono>
#include <thread>

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    std::string orderNo;
    if (!session.PlaceWorkingOrder(orderNo)) return 1;
    const int seen = session.Engine().GetOrderID();
    CAction_ChangeOrder change;
    change.m_orderId = orderNo.c_str(), change.m_tag4 = 2, change.m_tag3 = "4481.00";
    session.Engine().DoAction(change);
    // The order's next image carries the new quantity and price.
    for (int i = 0; i < 500 && session.Engine().GetOrderID() == seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    session.PrintBook();
    return 0;
}
