#include "tools/cli/OrderSyntax.h"

#include <gtest/gtest.h>

namespace {

OrderRequest Parsed(const std::string& line) {
    OrderRequest request;
    std::string error;
    EXPECT_TRUE(ParseOrderCommand(SplitWords(line), "ACC1", request, error)) << line << ": " << error;
    return request;
}

template <class T>
T& As(OrderRequest& request) {
    T* action = dynamic_cast<T*>(request.action.get());
    EXPECT_NE(action, nullptr);
    return *action;
}

}  // namespace

TEST(OrderSyntaxTest, PlainOrdersAreLimitWithAPriceAndMarketWithout) {
    OrderRequest limit = Parsed("buy FUTA 2 @ 4490.25");
    auto& add = As<CAction_AddOrder>(limit);
    EXPECT_EQ(add.m_tag0, "FUTA");
    EXPECT_EQ(add.m_tag11, "0");
    EXPECT_EQ(add.m_tag4, "2");
    EXPECT_EQ(add.m_tag3, "4490.25");
    EXPECT_EQ(add.m_tag40, 2);
    EXPECT_EQ(add.m_account, "ACC1");

    OrderRequest market = Parsed("sell FUTB 1");
    auto& sell = As<CAction_AddOrder>(market);
    EXPECT_EQ(sell.m_tag11, "1");
    EXPECT_EQ(sell.m_tag40, 1);
}

TEST(OrderSyntaxTest, StopDirectionFollowsTheSideAndThePriceDefaultsToTheActivation) {
    OrderRequest sellStop = Parsed("stop sell FUTA 1 4470");
    auto& stop = As<CAction_AddStopOrder>(sellStop);
    EXPECT_EQ(stop.m_stopDir, "1");
    EXPECT_EQ(stop.m_actPrice, "4470");
    EXPECT_EQ(stop.m_tag3, "4470");

    OrderRequest buyStop = Parsed("stop buy FUTA 1 4510 @ 4512");
    auto& up = As<CAction_AddStopOrder>(buyStop);
    EXPECT_EQ(up.m_stopDir, "0");
    EXPECT_EQ(up.m_tag3, "4512");
}

TEST(OrderSyntaxTest, GroupsCarryTheirLegs) {
    OrderRequest oco = Parsed("oco sell FUTA 1 @ 4520 stop 4475");
    EXPECT_EQ(oco.legs, 2);
    auto& pair = As<CAction_AddOCOOrder>(oco);
    EXPECT_EQ(pair.m_tag3, "4520");
    EXPECT_EQ(pair.m_actPrice, "4475");
    EXPECT_EQ(pair.m_stopDir, "1");

    OrderRequest oao = Parsed("oao buy FUTA 1 @ 4490 / sell FUTA 1 @ 4510 / sell FUTB 3 @ 4470");
    EXPECT_EQ(oao.legs, 3);
    auto& chain = As<CAction_AddOAOOrder>(oao);
    EXPECT_EQ(chain.m_leg1.m_tag11, "0");
    EXPECT_EQ(chain.m_leg2.m_tag3, "4510");
    EXPECT_EQ(chain.m_leg3.m_tag0, "FUTB");
    EXPECT_EQ(chain.m_leg3.m_tag4, "3");
    EXPECT_EQ(chain.m_account, "ACC1");
}

TEST(OrderSyntaxTest, ChangeAndCancelNameTheirOrder) {
    OrderRequest change = Parsed("change 1002 3 @ 4480");
    EXPECT_EQ(change.orderNo, "1002");
    EXPECT_EQ(As<CAction_ChangeOrder>(change).m_tag4, 3);
    EXPECT_EQ(change.change, &As<CAction_ChangeOrder>(change));  // the shell fills in the price it keeps
    OrderRequest cancel = Parsed("cancel 1002");
    EXPECT_EQ(As<CAction_CancelOrder>(cancel).m_orderId, "1002");
    EXPECT_EQ(cancel.change, nullptr);
    for (const char* line : {"buy FUTA 2 @ 4490", "stop sell FUTA 1 4470", "calc buy FUTA 1 @ 4490"})
        EXPECT_EQ(Parsed(line).change, nullptr) << line;
}

// Every value ends up inside a "|"-separated request line: anything that
// could add a field or a line must be refused before a request is made.
TEST(OrderSyntaxTest, RefusesValuesThatAreNotWhatTheCommandTakes) {
    const char* const kRefused[] = {
        "buy FUTA|11|1 2 @ 4490",  // a bar in the contract would add fields
        "buy FUTA 2 @ 4490|40|1",  // ... and in the price
        "cancel 1002|6|1003",      // ... and in the order number
        "buy FUTA 0 @ 4490",       // quantities start at 1
        "buy FUTA -2 @ 4490",
        "buy FUTA 2x @ 4490",
        "buy FUTA 2 @ 44.9.0",
        "buy FUTA 2 @",
        "buy FUTA 2 4490",  // the price needs its "@"
        "hold FUTA 2",
        "stop up FUTA 1 4470",
        "oco sell FUTA 1 @ 4520",  // no stop leg
        "oao buy FUTA 1 @ 4490 / sell FUTA 1 @ 4510",
        "oao buy FUTA 1 @ 4490 / sell FUTA 1 @ 4510 / sell FUTA 1 @ 4470 / buy FUTA 1 @ 1",
        "buy FUTA 2 @ 4490 extra",
    };
    for (const char* line : kRefused) {
        OrderRequest request;
        std::string error;
        EXPECT_FALSE(ParseOrderCommand(SplitWords(line), "ACC1", request, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
        EXPECT_EQ(request.action, nullptr) << line;
    }
}
