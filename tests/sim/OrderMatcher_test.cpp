/*
 * Plays short market scenarios against a running simulator and checks where the orders and the
 * position end up. Each scenario has a simulator of its own, so order numbers begin at 100001 and
 * follow from the place in the list of expected results. Request lines travel over the ITS
 * connection, while price, clock and broker steps call the simulator directly, so the test waits
 * for a line to arrive before it takes the next step. The result is checked both in the
 * simulator's state and in the last image sent. A separate test covers the condition text after a
 * change.
 */
#include "sim/OrderMatcher.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sim/RequestLine.h"
#include "tests/sim/SimFixture.h"

namespace {

// Steps of a market scenario: "price P" sets the FUTA price, "clock S" advances the clock S
// seconds, "liquidity N" caps the lots per order and event, "fill N [LOTS [PRICE]]" and "cancel N"
// are the broker's own fill and cancel of order N; anything else is an ITS request line.
struct Scenario {
    const char* name;
    std::vector<std::string> steps;
    // The status is '0' while a condition is still waiting, '1' working, '2' partly filled, '3'
    // filled, '4' cancelled and '5' when the time window has closed. Entries stand in the order in
    // which the orders were placed; an order left out of the list is not checked.
    std::vector<std::pair<char, int>> finals;  // (status, filled) of orders 100001, 100002, ...
    // Bought lots add and sold lots subtract. In the OAO case where leg 1 buys a lot and leg 2
    // sells one, 2 + 1 - 1 gives 2 again, so the finals are needed to tell it from a scenario
    // without fills.
    int64_t netPosition;                       // FUTA of DEMO001, which starts the day with 2
};

std::string Limit(const char* side, int lots, const char* price) {
    // Side "0" buys and "1" sells. FUTA starts at 4500.00, so a buy at or above that price, or a
    // sell at or below it, fills on arrival; the others rest until a price step reaches them.
    return std::string("ORD|add|0|FUTA|10|DEMO001|11|") + side + "|4|" + std::to_string(lots) + "|3|" + price +
           "|40|2|191|x|400|Z|510|y|\n";
}

std::string Conditional(const char* side, const char* price, const std::string& condition) {
    // Places one lot. The price goes into tag 3 and the condition text into tag 440; for a stop,
    // the condition holds its own trigger (ACTUP or ACTDOWN) and execution value (EXEUP or
    // EXEDOWN), which callers have to give as well.
    return std::string("ORD|add|0|FUTA|3|") + price + "|4|1|10|DEMO001|11|" + side + "|40|32|440|" + condition +
           "|489|134217728|400|Z|510|y|\n";
}

// Serves both OCO and OAO legs, since the link lies in the condition text. A fill or cancel of one
// OCO leg cancels the other. In an OAO group the legs after SEQ=1 wait with status '0' until the
// first has filled, and are cancelled when it is. The account tag comes after the condition here,
// so the tag order differs from Conditional.
std::string OcoLeg(const char* side, const char* price, const std::string& condition) {
    // The OCO stop legs that fill have a trigger of 4490.00 but an execution value of 4510.00. The
    // tolerance of 30.00 lowers the sell limit to 4480.00, which is what lets them fill at
    // 4490.00.
    return std::string("ORD|add|0|FUTA|3|") + price + "|4|1|11|" + side + "|40|32|440|" + condition +
           "|489|134217728|10|DEMO001|400|Z|510|y|\n";
}

const std::vector<Scenario> kScenarios = {
    {"resting buy fills when the price falls to it",
     {Limit("0", 1, "4490.00"), "price 4495.00", "price 4490.00"},
     {{'3', 1}},
     3},
    {"resting buy stays working above its price", {Limit("0", 1, "4490.00"), "price 4490.25"}, {{'1', 0}}, 2},
    {"marketable buy fills on arrival", {Limit("0", 2, "4510.00")}, {{'3', 2}}, 4},
    {"sell fills when the price rises to it",
     {Limit("1", 2, "4510.00"), "price 4505.00", "price 4510.00"},
     {{'3', 2}},
     0},
    {"market order fills at once", {"ORD|add|0|FUTA|10|DEMO001|11|1|4|1|3||40|1|191|x|400|Z|510|y|\n"}, {{'3', 1}}, 1},
    {"liquidity cap gives partial fills", {"liquidity 1", Limit("0", 3, "4500.00"), "price 4500.00"}, {{'2', 2}}, 4},
    {"partial fills complete over events", {"liquidity 2", Limit("0", 3, "4500.00"), "price 4500.00"}, {{'3', 3}}, 5},
    {"change can make an order marketable",
     {Limit("0", 1, "4490.00"), "ORD|change|6|100001|4|2|3|4500.00|400|Z|510|y|\n"},
     {{'3', 2}},
     4},
    {"stop up waits below its level",
     {Conditional("0", "4520.00", "STOP:ACTUP=4520.00,EXEUP=4520.00"), "price 4510.00"},
     {{'0', 0}},
     2},
    {"stop up triggers and fills",
     {Conditional("0", "4520.00", "STOP:ACTUP=4520.00,EXEUP=4520.00"), "price 4510.00", "price 4520.00"},
     {{'3', 1}},
     3},
    {"stop down triggers and fills",
     {Conditional("1", "4480.00", "STOP:ACTDOWN=4480.00,EXEDOWN=4480.00"), "price 4480.00"},
     {{'3', 1}},
     1},
    {"tolerance bounds the triggered limit",
     {Conditional("0", "4520.00", "STOP:ACTUP=4520.00,EXEUP=4520.00,TOLER=1.00"), "price 4522.00"},
     {{'1', 0}},
     2},
    {"tolerance fill inside the bound",
     {Conditional("0", "4520.00", "STOP:ACTUP=4520.00,EXEUP=4520.00,TOLER=1.00"), "price 4522.00", "price 4521.00"},
     {{'3', 1}},
     3},
    {"trailing stop follows the price up",
     {Conditional("1", "4490.00", "STOP:ACTDOWN=4490.00,EXEDOWN=4490.00,TRAIL=10.00"), "price 4520.00",
      "price 4510.00"},
     {{'3', 1}},
     1},
    {"fixed stop does not follow",
     {Conditional("1", "4490.00", "STOP:ACTDOWN=4490.00,EXEDOWN=4490.00"), "price 4520.00", "price 4510.00"},
     {{'0', 0}},
     2},
    {"stepped stop moves in whole steps",
     {Conditional("1", "4490.00", "STOP:ACTDOWN=4490.00,EXEDOWN=4490.00,STEP=5.00"), "price 4508.00", "price 4495.00"},
     {{'3', 1}},
     1},
    {"stepped stop keeps its step",
     {Conditional("1", "4490.00", "STOP:ACTDOWN=4490.00,EXEDOWN=4490.00,STEP=5.00"), "price 4508.00", "price 4497.00"},
     {{'0', 0}},
     2},
    {"OCO plain leg fill cancels the stop leg",
     {OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=1"),
      OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=2;STOP:ACTDOWN=4490.00,EXEDOWN=4510.00,TOLER=30.00"),
      "price 4510.00"},
     {{'3', 1}, {'4', 0}},
     1},
    {"OCO stop leg fill cancels the plain leg",
     {OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=1"),
      OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=2;STOP:ACTDOWN=4490.00,EXEDOWN=4510.00,TOLER=30.00"),
      "price 4490.00"},
     {{'4', 0}, {'3', 1}},
     1},
    {"OCO cancel of one leg cancels the other",
     {OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=1"),
      OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=2;STOP:ACTDOWN=4490.00,EXEDOWN=4510.00,TOLER="),
      "ORD|cancel|6|100001|400|Z|510|y|\n"},
     {{'4', 0}, {'4', 0}},
     2},
    {"OAO legs wait for the first leg",
     {OcoLeg("0", "4490.00", "OAO:OAOGROUP=G2,SEQ=1"), OcoLeg("1", "4510.00", "OAO:OAOGROUP=G2,SEQ=2;OCO:OCOGROUP=G2"),
      OcoLeg("1", "4480.00", "OAO:OAOGROUP=G2,SEQ=3;OCO:OCOGROUP=G2;STOP:ACTDOWN=4480.00,EXEDOWN=4480.00"),
      "price 4510.00"},
     {{'1', 0}, {'0', 0}, {'0', 0}},
     2},
    {"OAO first fill frees the pair; one fill ends both",
     {OcoLeg("0", "4490.00", "OAO:OAOGROUP=G2,SEQ=1"), OcoLeg("1", "4510.00", "OAO:OAOGROUP=G2,SEQ=2;OCO:OCOGROUP=G2"),
      OcoLeg("1", "4480.00", "OAO:OAOGROUP=G2,SEQ=3;OCO:OCOGROUP=G2;STOP:ACTDOWN=4480.00,EXEDOWN=4480.00"),
      "price 4490.00", "price 4510.00"},
     {{'3', 1}, {'3', 1}, {'4', 0}},
     2},
    {"OAO first leg cancelled ends the chain",
     {OcoLeg("0", "4490.00", "OAO:OAOGROUP=G2,SEQ=1"), OcoLeg("1", "4510.00", "OAO:OAOGROUP=G2,SEQ=2;OCO:OCOGROUP=G2"),
      "ORD|cancel|6|100001|400|Z|510|y|\n", OcoLeg("1", "4480.00", "OAO:OAOGROUP=G2,SEQ=3;OCO:OCOGROUP=G2")},
     {{'4', 0}, {'4', 0}, {'4', 0}},
     2},
    {"OAO with an immediate first leg",
     {OcoLeg("0", "4500.00", "OAO:OAOGROUP=G3,SEQ=1;STOP:ACTUP=0,EXEUP=4500.00"),
      OcoLeg("0", "4500.00", "OAO:OAOGROUP=G3,SEQ=2;OCO:OCOGROUP=G3;STOP:ACTUP=4500.00,EXEUP=4500.00,STEP=1.00")},
     {{'3', 1}, {'3', 1}},
     4},
    {"time window not yet open",
     {Conditional("0", "4500.00", "TTS:ACTDATE=20240102,ACTTIME=090500,ENDDATE=20240102,ENDTIME=091000")},
     {{'0', 0}},
     2},
    {"time window opens by the clock",
     {Conditional("0", "4500.00", "TTS:ACTDATE=20240102,ACTTIME=090500,ENDDATE=20240102,ENDTIME=091000"), "clock 300"},
     {{'3', 1}},
     3},
    {"time window closes by the clock",
     {Conditional("0", "4490.00", "TTS:ACTDATE=20240102,ACTTIME=090500,ENDDATE=20240102,ENDTIME=091000"), "clock 300",
      "clock 300", "price 4490.00"},
     {{'5', 0}},
     2},
    {"broker fill of a resting order at its limit", {Limit("0", 1, "4490.00"), "fill 100001"}, {{'3', 1}}, 3},
    {"broker partial fill at a given price", {Limit("0", 3, "4490.00"), "fill 100001 1 4485.00"}, {{'2', 1}}, 3},
    {"market fill completes a broker partial fill",
     {Limit("0", 3, "4490.00"), "fill 100001 1", "price 4490.00"},
     {{'3', 3}},
     5},
    // A change carries tags 3 and 4, no condition: a waiting stop works at its
    // new price once triggered, and triggers where it was placed.
    {"a changed stop works at its new price once triggered",
     {Conditional("1", "4480.00", "STOP:ACTDOWN=4480.00,EXEDOWN=4480.00"),
      "ORD|change|6|100001|4|1|3|4490.00|400|Z|510|y|\n", "price 4480.00"},
     {{'1', 0}},
     2},
    {"a change leaves the stop's trigger where it was",
     {Conditional("1", "4480.00", "STOP:ACTDOWN=4480.00,EXEDOWN=4480.00"),
      "ORD|change|6|100001|4|1|3|4490.00|400|Z|510|y|\n", "price 4485.00"},
     {{'0', 0}},
     2},
    {"broker fill of a waiting stop is final",
     {Conditional("0", "4520.00", "STOP:ACTUP=4520.00,EXEUP=4520.00"), "fill 100001", "price 4520.00"},
     {{'3', 1}},
     3},
    {"broker fill of an OCO leg cancels the other",
     {OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=1"),
      OcoLeg("1", "4510.00", "OCO:OCOGROUP=G1,SEQ=2;STOP:ACTDOWN=4490.00,EXEDOWN=4510.00,TOLER=30.00"), "fill 100002"},
     {{'4', 0}, {'3', 1}},
     1},
    {"broker fill of OAO leg 1 frees the pair",
     {OcoLeg("0", "4490.00", "OAO:OAOGROUP=G2,SEQ=1"), OcoLeg("1", "4510.00", "OAO:OAOGROUP=G2,SEQ=2;OCO:OCOGROUP=G2"),
      OcoLeg("1", "4480.00", "OAO:OAOGROUP=G2,SEQ=3;OCO:OCOGROUP=G2;STOP:ACTDOWN=4480.00,EXEDOWN=4480.00"),
      "fill 100001"},
     {{'3', 1}, {'1', 0}, {'0', 0}},
     3},
    {"broker cancel of OAO leg 1 ends the chain",
     {OcoLeg("0", "4490.00", "OAO:OAOGROUP=G2,SEQ=1"), OcoLeg("1", "4510.00", "OAO:OAOGROUP=G2,SEQ=2;OCO:OCOGROUP=G2"),
      "cancel 100001"},
     {{'4', 0}, {'4', 0}},
     2},
};

// gtest names each case after its scenario (and prints no bytes of it).
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

// The last order image pushed for `orderNo`, read back into (status, filled).
std::pair<char, int> LastImage(const std::vector<std::string>& sent, const std::string& orderNo) {
    // No scenario expects these values, so an order for which no image was sent fails the
    // comparison instead of passing by chance.
    std::pair<char, int> last{'?', -1};
    for (const std::string& message : sent) {
        // Leaves out account images and the ERRORD_ and CALCD_ ones. The search for '|' below
        // starts at 6, behind "image|", and so finds the end of the image name:
        // "image|ORD_2|6|100001|..." becomes "x|6|100001|...".
        if (message.rfind("image|ORD_", 0) != 0) continue;
        // Drop the header token so that the tag/value pairs follow a one-token name.
        kxsim::RequestLine fields = kxsim::RequestLine::Parse("x|" + message.substr(message.find('|', 6) + 1));
        // The loop runs on after a match, so a later image replaces an earlier one and the final
        // state remains.
        if (fields.Value(6) == orderNo) last = {fields.Value(5)[0], std::stoi(fields.Value(34))};
    }
    return last;
}

class MatcherScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(MatcherScenario, EndsInTheExpectedState) {
    const Scenario& scenario = GetParam();
    // Starting afresh for each scenario resets the price, the clock, the position and the order
    // numbers, on which the expected results depend.
    kxsim::Simulator sim;
    ASSERT_TRUE(sim.Start());
    RawClient ssm(sim.Port(kxsim::kSsm));
    RawClient its(sim.Port(kxsim::kIts));
    ssm.Send("login|13|demo|21|demo|157|Internet|115|x\n");
    // The login must be answered before the first order goes out. The two travel on separate
    // connections, so an order could otherwise arrive first and be refused.
    ASSERT_EQ(ssm.Read(1).size(), 1u);
    // Counts only the lines sent to ITS. It is compared with the server's received log, so a line
    // sent on that connection elsewhere in this test would have to be counted too.
    size_t sentLines = 0;
    for (const std::string& step : scenario.steps) {
        if (step.rfind("price ", 0) == 0) {
            ASSERT_TRUE(sim.SetPrice("FUTA", step.substr(6)));
        } else if (step.rfind("clock ", 0) == 0) {
            // The clock starts at 09:00:00. A step of 300 seconds brings it to 09:05:00, where the
            // window of the time scenarios opens, and a second one to 09:10:00, where it closes
            // and an unfilled order gets status '5'.
            sim.AdvanceClock(std::stoll(step.substr(6)));
        } else if (step.rfind("liquidity ", 0) == 0) {
            // The cap applies afresh at each event: with a cap of 1, an order for 3 lots gets one
            // lot on arrival and one at the next price step, even at the same price, and ends as
            // {'2', 2}.
            sim.SetLiquidity("FUTA", std::stoll(step.substr(10)));
        } else if (step.rfind("fill ", 0) == 0) {
            std::istringstream words(step.substr(5));
            std::string orderNo, price;
            int64_t lots = 0;
            // Words that are missing leave lots at 0 and the price empty. The scenarios that give
            // only the order number expect their one-lot order to be filled completely.
            words >> orderNo >> lots >> price;
            std::string error;
            ASSERT_TRUE(sim.FillOrder(orderNo, lots, price, &error)) << step << ": " << error;
        } else if (step.rfind("cancel ", 0) == 0) {
            std::string error;
            ASSERT_TRUE(sim.CancelOrder(step.substr(7), &error)) << step << ": " << error;
        } else {
            its.Send(step);
            ASSERT_TRUE(sim.WaitForSent(kxsim::kIts, "", 2000));
            ++sentLines;
            // wait until the line has been handled: its answer is in the sent log
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            // Price, clock and broker steps do not pass through this connection and could overtake
            // a line still on its way, for example a price change ahead of the order it should
            // fill. After two seconds the loop gives up without failing, and the final checks
            // decide.
            while (sim.Received(kxsim::kIts).size() < sentLines && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    sim.Connections(kxsim::kIts);  // runs on the loop: every push before it has been logged
    std::vector<std::string> sent = sim.Sent(kxsim::kIts);
    for (size_t i = 0; i < scenario.finals.size(); ++i) {
        // Index 0 stands for 100001, index 1 for 100002. Change and cancel lines take no number,
        // so a leg placed after a cancel simply gets the next one.
        std::string orderNo = std::to_string(100001 + i);
        EXPECT_EQ(sim.OrderStatus(orderNo), std::string(1, scenario.finals[i].first)) << "order " << orderNo;
        // Compares what the client was told. A status change inside the simulator that sent no
        // image, such as the cancel of a linked leg, would pass the check above and fail here.
        EXPECT_EQ(LastImage(sent, orderNo), scenario.finals[i]) << "order " << orderNo;
    }
    // Catches fills booked on the wrong side or booked twice, which the status and filled lots of
    // an order would not show.
    EXPECT_EQ(sim.NetPosition("DEMO001", "FUTA"), scenario.netPosition);
}

// Each table entry runs as a test of its own, so one failing scenario does not keep the rest from
// running.
INSTANTIATE_TEST_SUITE_P(Market, MatcherScenario, ::testing::ValuesIn(kScenarios), CaseName());

// The condition an image shows after a change: the execution value is the
// new price, the rest as placed.
TEST(ConditionText, AChangeSetsOnlyTheStopsExecutionValue) {
    // The new price replaces the value behind EXEUP= or EXEDOWN=, while the trigger and linked
    // parts stay. This is why, in the scenario above, a sell stop changed to 4490.00 still
    // triggers at 4480.00 and then rests with status '1': the price lies below its new limit.
    const struct {
        const char* placed;
        const char* changed;  // at 4490.00
    } kCases[] = {
        {"STOP:ACTDOWN=4480.00,EXEDOWN=4480.00,TOLER=1.00", "STOP:ACTDOWN=4480.00,EXEDOWN=4490.00,TOLER=1.00"},
        {"STOP:ACTUP=4520.00,EXEUP=4520.00", "STOP:ACTUP=4520.00,EXEUP=4490.00"},
        {"OCO:OCOGROUP=G1,SEQ=2;STOP:ACTDOWN=4490.00,EXEDOWN=4510.00",
         "OCO:OCOGROUP=G1,SEQ=2;STOP:ACTDOWN=4490.00,EXEDOWN=4490.00"},
        {"STOP:ACTDOWN=4480.00", "STOP:ACTDOWN=4480.00"},  // works at its own price: nothing to set
        {"TTS:ACTDATE=20240102,ACTTIME=100000", "TTS:ACTDATE=20240102,ACTTIME=100000"},
    };
    // The function works on text alone, so no simulator is needed. A condition without an
    // execution value must come back exactly as it was placed.
    for (const auto& c : kCases)
        EXPECT_EQ(kxsim::ConditionParser::WithExecution(c.placed, "4490.00"), c.changed) << c.placed;
}

}  // namespace
