// Cancel an order: a limit order for 1 FUTA at 4480.00, then its cancel.
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    std::string orderNo;
    if (!session.PlaceWorkingOrder(orderNo)) return 1;
    CAction_CancelOrder cancel;
    cancel.m_orderId = orderNo.c_str();
    session.Engine().DoAction(cancel);
    if (!session.WaitForStatus(orderNo, "4")) return 1;  // 4: cancelled
    session.PrintBook();
    return 0;
}
