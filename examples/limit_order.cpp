// A limit order: buy 1 FUTA at 4480.00 or better (tag 40 = 2).
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";  // contract, buy, qty, price
    order.m_tag40 = 2, order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 1, placed)) return 1;
    session.PrintBook();
    return 0;
}
