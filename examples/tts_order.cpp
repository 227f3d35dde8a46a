// A time-triggered order (TTS): buy 1 FUTA at 4480.00, sent to the market
// only between 10:00 and 17:00 on the given day; it waits until then.
// Usage: tts_order SSM_PORT ITS_PORT [YYYYMMDD]
#include "ExampleSession.h"

int main(int argc, char** argv) {
    const char* day = argc > 3 ? argv[3] : "20240102";
    ExampleSession session;
    if (!session.Open(argc > 3 ? 3 : argc, argv)) return 1;
    CAction_AddTTSOrder order;
    order.m_tag0 = "FUTA", order.m_tag11 = "0", order.m_tag4 = "1", order.m_tag3 = "4480.00";
    order.m_actDate = day, order.m_actTime = "100000", order.m_endDate = day, order.m_endTime = "170000";
    order.m_account = session.Account();
    std::vector<std::string> placed;
    if (!session.Place(order, 1, placed)) return 1;
    session.PrintBook();
    return 0;
}
