// A query whose answer comes in pages: today's fills, one page per fill.
// Two market orders fill; the fill query is read until its last page is in:
// the fill counter (GetTradeID) moves once per complete answer, never per page.
#include "ExampleSession.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    ExampleSession session;
    if (!session.Open(argc, argv)) return 1;
    for (const char* quantity : {"1", "2"}) {
        CAction_AddOrder order;
        order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = quantity, order.m_tag3 = "0";
        order.m_tag40 = 1, order.m_account = session.Account();
        std::vector<std::string> placed;
        if (!session.Place(order, 1, placed) || !session.WaitForStatus(placed[0], "3")) return 1;
    }
    CKestrix& engine = session.Engine();
    const int before = engine.GetTradeID();  // moves once per complete answer
    CAction_QueryTrade query;
    query.m_account = session.Account();
    engine.DoAction(query);
    for (int i = 0; i < 500 && engine.GetTradeID() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    USER_QX_DATA::tradeQuery fills;
    engine.GetTrade(fills);
    if (engine.GetTradeID() == before) {
        std::printf("no complete answer yet\n");
        return 1;
    }
    std::printf("%d fills\n", fills.rows.GetSize());
    for (const USER_QX_DATA::tradeItem& fill : fills.rows)
        std::printf("%s %s %s @ %s\n", fill.contract.GetString(), fill.side == "0" ? "buy" : "sell",
                    fill.quantity.GetString(), fill.price.GetString());
    return 0;
}
