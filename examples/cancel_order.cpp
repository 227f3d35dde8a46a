// Cancel an order: a limit order for 1 FUTA at 4480.00, then its cancel.
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";
    order.m_tag40 = 2, order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 1, placed)) return 1;
    CAction_CancelOrder cancel;
    cancel.m_orderId = placed[0].c_str();
    session.Engine().DoAction(cancel);
    if (!session.WaitForStatus(placed[0], "4")) return 1;  // 4: cancelled
    session.PrintBook();
    return 0;
}
