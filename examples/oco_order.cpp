// An OCO pair: sell 1 FUTA at 4520.00 (limit leg) or, should the market fall
// to 4475.00, at the market's next price (stop leg); a fill of one ends the other.
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddOCOOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "1", order.m_tag4 = "1", order.m_tag3 = "4520.00";
    order.m_actPrice = "4475.00", order.m_stopDir = "1";
    order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 2, placed)) return 1;  // two orders: the legs
    session.PrintBook();
    return 0;
}
