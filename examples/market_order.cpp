// A market order: buy 1 FUTA at the market (tag 40 = 1, no price); it fills.
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "0";
    order.m_tag40 = 1, order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 1, placed) || !session.WaitForStatus(placed[0], "3")) return 1;  // 3: filled
    session.PrintBook();
    return 0;
}
