// A stop order: sell 1 FUTA at 4470.00 once the market falls to 4480.00.
// It waits (status 0) until then.
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddStopOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "1", order.m_tag4 = "1", order.m_tag3 = "4470.00";
    order.m_stopDir = "1", order.m_actPrice = "4480.00";  // "1": triggers downward
    order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 1, placed)) return 1;
    session.PrintBook();
    return 0;
}
