// A host sees the simulated broker's limits as any rejection: DoBlockAction copies the code and
// text into the order, the rejected order is the store's last one, and the book holds no new
// row (a new order) or keeps the row as it was (a change).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kestrix/Kestrix.h"
#include "kestrix/Outcome.h"
#include "tests/engine/SimEngine.h"

namespace {

// DEMO001 starts the day with 2 FUTA at 4490.00: its trading limit is 464000.00 with FUTA at
// 4500.00, and one lot at 4480.00 costs 17922.00.
struct LimitRejection {
    const char* name;
    std::function<void(kxsim::BrokerLimits&)> set;
    const char* quantity;  // of the buy at 4480.00, or of the change of a working buy of 1
    bool change;
    const char* code;
    const char* text;
};

void PrintTo(const LimitRejection& c, std::ostream* os) { *os << c.name; }

const LimitRejection kCases[] = {
    {"OrderSize", [](kxsim::BrokerLimits& l) { l.maxOrderLots = 5; }, "6", false, "148",
     "order of 6 lots exceeds the maximum order size of 5"},
    {"Position", [](kxsim::BrokerLimits& l) { l.positionLimits["FUTA"] = 3; }, "2", false, "149",
     "position in FUTA would reach 4 lots, past the limit of 3"},
    {"Credit", [](kxsim::BrokerLimits& l) { l.creditCheck = true; }, "26", false, "147",
     "order cost 465972.00 exceeds the trading limit 464000.00"},
    {"ChangePastTheOrderSize", [](kxsim::BrokerLimits& l) { l.maxOrderLots = 5; }, "6", true, "148",
     "order of 6 lots exceeds the maximum order size of 5"},
    {"ChangePastTheCredit", [](kxsim::BrokerLimits& l) { l.creditCheck = true; }, "26", true, "147",
     "order cost 465972.00 exceeds the trading limit 464000.00"},
};

class BrokerLimitRejectionTest : public SimEngineTest, public ::testing::WithParamInterface<LimitRejection> {};

TEST_P(BrokerLimitRejectionTest, TheHostSeesTheRejection) {
    const LimitRejection& c = GetParam();
    std::string orderNo;
    if (c.change) {
        CAction_AddOrder working = SimBuy("4480.00", "1");
        KxOutcome placed;
        ASSERT_EQ(engine->DoBlockActionOutcome(working, placed), KX_OUTCOME_ANSWERED) << placed.text;
        orderNo = placed.orderNo[0];
    }
    kxsim::BrokerLimits limits;
    c.set(limits);
    sim.SetLimits(limits);

    int result = -1;
    CString code;
    CString text;
    if (c.change) {
        CAction_ChangeOrder change;
        change.m_orderId = orderNo.c_str();
        change.m_tag3 = "4480.00";
        change.m_tag4 = std::stoi(c.quantity);
        result = engine->DoBlockAction(change);
        code = change.m_errorCode;
        text = change.m_errorText;
    } else {
        CAction_AddOrder order = SimBuy("4480.00", c.quantity);
        result = engine->DoBlockAction(order);
        code = order.m_errorCode;
        text = order.m_errorText;
    }
    EXPECT_EQ(result, 0);  // orders return 0 whatever the answer
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, c.text);

    USER_QX_DATA::errorder rejected;
    engine->GetErrorOrder(rejected);
    EXPECT_EQ(rejected.current.tag39, c.code);
    EXPECT_EQ(rejected.current.status, c.change ? "1" : "6");
    EXPECT_EQ(rejected.current.tag464, orderNo.c_str());

    USER_QX_DATA::order book;
    engine->GetOrder(book);
    ASSERT_EQ(book.rows.GetSize(), c.change ? 1 : 0);
    if (c.change) {
        EXPECT_EQ(book.rows[0].status, "1");  // still working, as it was
        EXPECT_EQ(book.rows[0].quantity, "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, BrokerLimitRejectionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
