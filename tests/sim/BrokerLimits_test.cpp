// The broker's limits: each one refuses the order just past it with its own code and a
// rejected-order image, takes the order just inside it and the one exactly at it, judges a change
// as the order it would make, and takes everything again once it is turned off.
#include "sim/BrokerLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim/ControlCommands.h"
#include "sim/RequestLine.h"
#include "sim/Simulator.h"
#include "tests/sim/SimFixture.h"

namespace {

// The trader's account DEMO002 starts flat with a trading limit of 500000.00 USD. FUTA is at
// 4500.00: one lot costs 4 x price + 2.00 (8 % margin of 50 per point, 2.00 commission), 18002.00
// at the last price and 17962.00 at 4490.00, where a buy rests without filling.
std::string Buy(int lots, const char* price = "4490.00", const char* contract = "FUTA") {
    return std::string("ORD|add|0|") + contract + "|10|DEMO002|11|0|4|" + std::to_string(lots) + "|3|" + price +
           "|40|2|191|x|400|Z|510|y|\n";
}
std::string Sell(int lots, const char* price = "4510.00") {
    return "ORD|add|0|FUTA|10|DEMO002|11|1|4|" + std::to_string(lots) + "|3|" + price + "|40|2|191|x|400|Z|510|y|\n";
}
std::string MarketBuy(int lots) {
    return "ORD|add|0|FUTA|10|DEMO002|11|0|4|" + std::to_string(lots) + "|3||40|1|191|x|400|Z|510|y|\n";
}
std::string Change(const char* orderNo, int lots, const char* price = "4490.00") {
    return std::string("ORD|change|6|") + orderNo + "|4|" + std::to_string(lots) + "|3|" + price + "|400|Z|510|y|\n";
}

constexpr int kTaken = 0;
constexpr int kControl = -1;  // a control command; its answer must be "ok ..."

struct Step {
    std::string line;  // an ITS request line, or a control command
    int code;          // what the ITS line gets: kTaken, or the code of its rejected-order image
};

struct LimitCase {
    const char* name;
    std::vector<Step> steps;
    int64_t net;  // DEMO002's FUTA position at the end
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

Step Set(const char* command) { return {command, kControl}; }

const std::vector<LimitCase> kCases = {
    // The maximum order size.
    {"order size just inside", {Set("max-order 10"), {Buy(9), kTaken}}, 0},
    {"order size at the maximum", {Set("max-order 10"), {Buy(10), kTaken}}, 0},
    {"order size just past", {Set("max-order 10"), {Buy(11), 148}}, 0},
    {"order size of a change",
     {Set("max-order 10"), {Buy(5), kTaken}, {Change("100001", 11), 148}, {Change("100001", 10), kTaken}},
     0},
    {"order size of a market order", {Set("max-order 10"), {MarketBuy(11), 148}, {MarketBuy(10), kTaken}}, 10},
    // A limit set after an order was taken refuses only a change that raises it further.
    {"order size of a change that lowers it",
     {{Buy(15), kTaken}, Set("max-order 10"), {Change("100001", 12), kTaken}, {Change("100001", 13), 148}}, 0},
    {"order size turned off again", {Set("max-order 10"), Set("max-order 0"), {Buy(11), kTaken}}, 0},

    // The position limit: the other live orders on the order's side count as filled.
    {"position just inside", {Set("position-limit FUTA 10"), {Buy(9), kTaken}}, 0},
    {"position at the limit", {Set("position-limit FUTA 10"), {Buy(10), kTaken}}, 0},
    {"position just past", {Set("position-limit FUTA 10"), {Buy(11), 149}}, 0},
    {"short position just past", {Set("position-limit FUTA 10"), {Sell(10), kTaken}, {Sell(1), 149}}, 0},
    {"position counts the working orders",
     {Set("position-limit FUTA 10"), {Buy(6), kTaken}, {Buy(5), 149}, {Sell(5), kTaken}},
     0},
    {"position counts the filled lots",
     {Set("position-limit FUTA 10"), {MarketBuy(8), kTaken}, {Buy(3), 149}, {Buy(2), kTaken}},
     8},
    {"position of a change",
     {Set("position-limit FUTA 10"), {Buy(5), kTaken}, {Change("100001", 11), 149}, {Change("100001", 10), kTaken}},
     0},
    {"position of a market order", {Set("position-limit FUTA 10"), {MarketBuy(11), 149}}, 0},
    // A limit set below a position only stops orders that take it further from zero.
    {"position nearer zero is taken",
     {{MarketBuy(8), kTaken}, Set("position-limit FUTA 5"), {Sell(2, "4500.00"), kTaken}, {MarketBuy(1), 149}},
     6},
    {"position of a change that lowers it",
     {{Buy(15), kTaken}, Set("position-limit FUTA 10"), {Change("100001", 12), kTaken}, {Change("100001", 13), 149}},
     0},
    {"position limit is per contract", {Set("position-limit FUTA 10"), {Buy(11, "1845.0", "FUTB"), kTaken}}, 0},
    {"position turned off again", {Set("position-limit FUTA 10"), Set("position-limit FUTA 0"), {Buy(11), kTaken}}, 0},

    // The credit check against the trading limit of the account image.
    {"credit just inside", {Set("credit-check on"), {Buy(1, "124999.25"), kTaken}}, 1},
    {"credit at the limit", {Set("credit-check on"), {Buy(1, "124999.50"), kTaken}}, 1},  // costs 500000.00
    {"credit just past", {Set("credit-check on"), {Buy(1, "124999.75"), 147}}, 0},
    {"credit of a change",
     {Set("credit-check on"), {Buy(27), kTaken}, {Change("100001", 28), 147}, {Change("100001", 27), kTaken}},
     0},
    {"credit of a market order", {Set("credit-check on"), {MarketBuy(28), 147}, {MarketBuy(27), kTaken}}, 27},
    // 20 lots held take 360000.00 of margin: 140000.00 is left.
    {"credit after a fill", {Set("credit-check on"), {MarketBuy(20), kTaken}, {Buy(8), 147}, {Buy(7), kTaken}}, 20},
    // 10 lots at 4490.00 cost 179620.00, 9 cost 161658.00: more than the 140000.00 left, but less
    // than the order took before.
    {"credit of a change that lowers it",
     {{MarketBuy(20), kTaken}, {Buy(10), kTaken}, Set("credit-check on"), {Change("100002", 9), kTaken},
      {Change("100002", 10), 147}},
     20},
    // A change of an order no longer working gets the book's own code, not a limit's.
    {"change of a cancelled order past a limit",
     {Set("max-order 10"), {Buy(5), kTaken}, Set("cancel 100001"), {Change("100001", 11), 144}}, 0},
    {"credit turned off again", {Set("credit-check on"), Set("credit-check off"), {Buy(28), kTaken}}, 0},
};

class BrokerLimitsTest : public ::testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start());
        ssm = std::make_unique<RawClient>(sim.Port(kxsim::kSsm));
        its = std::make_unique<RawClient>(sim.Port(kxsim::kIts));
        ssm->Send("login|13|trader|21|trader|157|Internet|115|x\n");
        ASSERT_EQ(ssm->Read(1).size(), 1u);
    }

    std::string Control(const std::string& command) {
        bool close = false;
        return kxsim::ControlCommands::Run(sim, command, close);
    }

    // Sends one ITS line and waits until the simulator has handled it.
    void Request(const std::string& line) {
        const size_t before = sim.CountReceived(kxsim::kIts, "");
        its->Send(line);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sim.CountReceived(kxsim::kIts, "") == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sim.Connections(kxsim::kIts);  // runs on the loop, after the line's answer
    }

    // The rejected-order images sent so far, and the latest of them.
    size_t Rejections(std::string* latest = nullptr) { return sim.CountSent(kxsim::kIts, "image|ERRORD_", latest); }

    kxsim::Simulator sim;
    std::unique_ptr<RawClient> ssm;
    std::unique_ptr<RawClient> its;
};

TEST_P(BrokerLimitsTest, TakesOrRefusesEachOrder) {
    for (const Step& step : GetParam().steps) {
        if (step.code == kControl) {
            ASSERT_EQ(Control(step.line).rfind("ok", 0), 0u) << step.line;
            continue;
        }
        const size_t before = Rejections();
        Request(step.line);
        std::string latest;
        const size_t after = Rejections(&latest);
        if (step.code == kTaken) {
            EXPECT_EQ(after, before) << step.line << latest;
        } else {
            ASSERT_EQ(after, before + 1) << step.line;
            EXPECT_NE(latest.find("|39|" + std::to_string(step.code) + "|"), std::string::npos) << latest;
        }
    }
    EXPECT_EQ(sim.NetPosition("DEMO002", "FUTA"), GetParam().net);
}

INSTANTIATE_TEST_SUITE_P(Limits, BrokerLimitsTest, ::testing::ValuesIn(kCases), CaseName());

// What a refused order looks like on the wire: the rejected-order image of the order as sent
// (a new order has no number and status 6), or of the order as it stays (a change).
TEST_F(BrokerLimitsTest, TheRejectionNamesTheOrderAndTheLimit) {
    ASSERT_EQ(Control("max-order 10"), "ok 10");
    Request(Buy(11));
    std::string image;
    ASSERT_EQ(Rejections(&image), 1u);
    kxsim::RequestLine fields = kxsim::RequestLine::Parse("x|" + image.substr(image.find('|', 6) + 1));
    EXPECT_EQ(fields.Value(0), "FUTA");
    EXPECT_EQ(fields.Value(4), "11");
    EXPECT_EQ(fields.Value(3), "4490.00");
    EXPECT_EQ(fields.Value(5), "6");
    EXPECT_EQ(fields.Value(39), "148");
    EXPECT_EQ(fields.Value(25), "order of 11 lots exceeds the maximum order size of 10");
    EXPECT_EQ(fields.Value(464), "");
    EXPECT_EQ(fields.Value(501), "DEMO002");
    EXPECT_TRUE(sim.OrdersOf("DEMO002").empty());  // no order number was taken

    Request(Buy(5));
    Request(Change("100001", 12, "4485.00"));
    ASSERT_EQ(Rejections(&image), 2u);
    fields = kxsim::RequestLine::Parse("x|" + image.substr(image.find('|', 6) + 1));
    EXPECT_EQ(fields.Value(464), "100001");
    EXPECT_EQ(fields.Value(5), "1");  // still working, as it was
    EXPECT_EQ(fields.Value(4), "12");
    EXPECT_EQ(fields.Value(3), "4485.00");
    kxsim::Simulator::OrderState state;
    ASSERT_TRUE(sim.OrderDetails("100001", state));
    EXPECT_EQ(state.quantity, 5);

    ASSERT_EQ(Control("position-limit FUTA 3"), "ok 3");
    ASSERT_EQ(Control("credit-check on"), "ok on");
    Request(Buy(4));
    ASSERT_EQ(Rejections(&image), 3u);
    EXPECT_NE(image.find("|39|149|501|DEMO002|25|position in FUTA would reach 9 lots, past the limit of 3|"),
              std::string::npos)
        << image;
    Request(Buy(1, "124999.75"));
    ASSERT_EQ(Control("position-limit FUTA 0"), "ok 0");
    Request(Buy(1, "124999.75"));
    ASSERT_EQ(Rejections(&image), 5u);
    EXPECT_NE(image.find("|39|147|501|DEMO002|25|order cost 500001.00 exceeds the trading limit 500000.00|"),
              std::string::npos)
        << image;
}

// The control commands read each limit back, set it, and refuse what they cannot take.
TEST_F(BrokerLimitsTest, ControlCommandsSetAndReadBack) {
    const struct {
        const char* command;
        const char* answer;
    } kCases[] = {
        {"credit-check", "ok off"},
        {"credit-check ON", "ok on"},
        {"credit-check", "ok on"},
        {"credit-check maybe", "error bad setting: maybe (on or off)"},
        {"credit-check on off", "error usage: credit-check [on|off]"},
        {"max-order", "ok 0"},
        {"max-order 25", "ok 25"},
        {"max-order", "ok 25"},
        {"max-order -1", "error bad LOTS: -1 (0 to 1000000)"},
        {"position-limit FUTA", "ok 0"},
        {"position-limit FUTA 7", "ok 7"},
        {"position-limit FUTB", "ok 0"},
        {"position-limit FUTA", "ok 7"},
        {"position-limit FUTZ 7", "error unknown contract: FUTZ"},
        {"position-limit", "error usage: position-limit CONTRACT [LOTS]"},
        {"help max-order", "ok max-order [LOTS]: the most lots one order may carry (148; 0 = no maximum)"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Control(c.command), c.answer) << c.command;
    const kxsim::BrokerLimits limits = sim.Limits();
    EXPECT_TRUE(limits.creditCheck);
    EXPECT_EQ(limits.maxOrderLots, 25);
    EXPECT_EQ(limits.PositionLimit("FUTA"), 7);
}

// Limits given at start take effect from the first order; without any, nothing is refused.
TEST(BrokerLimitsOptions, StartWithTheOptionsLimits) {
    kxsim::SimOptions options;
    options.limits.maxOrderLots = 2;
    kxsim::Simulator sim(options);
    ASSERT_TRUE(sim.Start());
    EXPECT_EQ(sim.Limits().maxOrderLots, 2);
    EXPECT_FALSE(kxsim::SimOptions().limits.Any());
}

}  // namespace
