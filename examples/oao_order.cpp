// An OAO chain: buy 1 FUTA at 4499.00; once it fills, sell 1 at 4510.00 or
// at 4530.00 (legs 2 and 3 wait until then, and a fill of one ends the other).
#include "ExampleSession.h"

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    CAction_AddOAOOrder chain;
    chain.m_leg1 = {"FUTA", "4499.00", "1", "0"};  // contract, price, quantity, side (0 buy)
    chain.m_leg2 = {"FUTA", "4510.00", "1", "1"};
    chain.m_leg3 = {"FUTA", "4530.00", "1", "1"};
    chain.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(chain, 3, placed)) return 1;
    session.PrintBook();
    return 0;
}
