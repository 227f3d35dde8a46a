// DoBlockAction copies a rejection into an order action only when it is that
// order's own: it names what was sent, no other order of the engine was in
// flight, and only what that rejection itself carried.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "kestrix/Kestrix.h"
#include "kestrix/Outcome.h"
#include "tests/engine/SimEngine.h"
#include "tests/support/NetEngineFixture.h"
#include "transport/SendQueue.h"

namespace {

// A limit buy of 1 FUTA at 4480.00: "ORD|add|0|FUTA|...|11|0|4|1|3|4480.00|...".
constexpr const char* kOwnRejection = "image|ERRORD_1|0|FUTA|11|0|4|1|3|4480.00|39|142|25|bad price|\r\n";

// Another order sent with DoAction before this one.
enum class Earlier {
    kNone,
    kSent,     // taken by the connection
    kRefused,  // refused by the connection: it never went
};

struct RejectionCase {
    const char* name;
    const char* before;         // applied before the order goes out ("" none)
    Earlier earlier;            // another order first
    const char* earlierAnswer;  // applied after the earlier order went ("" none: it stays unanswered)
    const char* rejection;      // the server's answer to the order
    const char* code;           // m_errorCode and m_errorText afterwards
    const char* text;
};

void PrintTo(const RejectionCase& c, std::ostream* os) { *os << c.name; }

class OrderRejectionTest : public NetEngineTest, public ::testing::WithParamInterface<RejectionCase> {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        ConnectOnline(*engine, ssm, its);
    }

    // Waits until ITS has received n whole lines.
    bool LinesReceived(size_t n) {
        return WaitUntil([&] {
            const std::string received = its.Received();
            return static_cast<size_t>(std::count(received.begin(), received.end(), '\n')) >= n;
        });
    }

    LoopbackServer ssm, its;
};

TEST_P(OrderRejectionTest, CopiesOnlyItsOwnRejection) {
    const RejectionCase& c = GetParam();
    if (c.before[0] != '\0') {
        ASSERT_TRUE(Deliver(*engine, c.before));
    }
    if (c.earlier == Earlier::kSent) {
        CAction_AddOrder other = SimBuy("4480.00");  // the same order, sent without waiting
        ASSERT_EQ(engine->DoAction(other), 1);
    }
    if (c.earlier == Earlier::kRefused) {
        // A line longer than a connection may hold unsent is refused whole, however fast the server reads.
        CAction_AddOrder other = SimBuy("4480.00");
        other.m_tag0 = std::string(CSendQueue::kMaxUnsent + 1, 'F').c_str();
        ASSERT_EQ(engine->DoAction(other), 0);
        ASSERT_EQ(engine->GetLastRefusal(), KX_REFUSAL_SEND_QUEUE_FULL);
    }
    if (c.earlierAnswer[0] != '\0') {
        ASSERT_TRUE(Deliver(*engine, c.earlierAnswer));
    }
    CAction_AddOrder order = SimBuy("4480.00");
    std::future<int> call = std::async(std::launch::async, [&] { return engine->DoBlockAction(order); });
    ASSERT_TRUE(LinesReceived(c.earlier == Earlier::kSent ? 2 : 1));
    its.Send(c.rejection);
    EXPECT_EQ(call.get(), 0);  // orders return 0 whatever the answer
    EXPECT_EQ(order.m_errorCode, c.code);
    EXPECT_EQ(order.m_errorText, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderRejectionTest,
    ::testing::Values(RejectionCase{"ItsOwn", "", Earlier::kNone, "", kOwnRejection, "142", "bad price"},
                      RejectionCase{"AnotherPrice", "", Earlier::kNone, "",
                                    "image|ERRORD_1|0|FUTA|11|0|4|1|3|4470.00|39|142|25|bad price|\r\n", "", ""},
                      RejectionCase{"AnotherContract", "", Earlier::kNone, "",
                                    "image|ERRORD_1|0|FUTB|11|0|4|1|3|4480.00|39|140|25|unknown|\r\n", "", ""},
                      RejectionCase{"AnotherSide", "", Earlier::kNone, "",
                                    "image|ERRORD_1|0|FUTA|11|1|4|1|3|4480.00|39|146|25|bad side|\r\n", "", ""},
                      // The store keeps an earlier rejection's values for tags a message lacks; the copy never does.
                      RejectionCase{"NoTextOfItsOwn",
                                    "image|ERRORD_0|0|FUTB|11|1|4|9|3|1.00|39|140|25|an earlier rejection's text|\r\n",
                                    Earlier::kNone, "", "image|ERRORD_1|0|FUTA|11|0|4|1|3|4480.00|39|142|\r\n", "142",
                                    ""},
                      RejectionCase{"NoContractOfItsOwn",
                                    "image|ERRORD_0|0|FUTA|11|0|4|1|3|4480.00|39|140|25|earlier|\r\n", Earlier::kNone,
                                    "", "image|ERRORD_1|11|0|4|1|3|4480.00|39|142|25|bad price|\r\n", "", ""},
                      RejectionCase{"AnotherOrderInFlight", "", Earlier::kSent, "", kOwnRejection, "", ""},
                      // An error reply answered the earlier order: it is no longer in flight.
                      RejectionCase{"AnotherOrderAnsweredByAnError", "", Earlier::kSent,
                                    "error|39|148|25|market closed|\r\n", kOwnRejection, "142", "bad price"},
                      // The connection refused the earlier order: it never went.
                      RejectionCase{"AnotherOrderRefused", "", Earlier::kRefused, "", kOwnRejection, "142",
                                    "bad price"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another order's rejection during the wait is not copied, however alike the
// two are, when that order went out after this one.
TEST_F(OrderRejectionTest, ARejectionWhileAnotherOrderWentOutLaterIsNotCopied) {
    CAction_AddOrder order = SimBuy("4480.00");
    std::future<int> call = std::async(std::launch::async, [&] { return engine->DoBlockAction(order); });
    ASSERT_FALSE(FirstLine(its).empty());
    CAction_AddOrder later = SimBuy("4480.00");
    ASSERT_EQ(engine->DoAction(later), 1);
    ASSERT_TRUE(LinesReceived(2));
    its.Send(kOwnRejection);
    EXPECT_EQ(call.get(), 0);
    EXPECT_EQ(order.m_errorCode, "");
    EXPECT_EQ(order.m_errorText, "");
}

// A cancel names its order by number: the rejection carries the book row's values.
TEST_F(OrderRejectionTest, ACancelTakesTheRejectionOfItsOrderInTheBook) {
    ASSERT_TRUE(Deliver(*engine, "image|ORD_1|6|500|0|FUTA|11|0|5|1|4|1|3|4480.00|\r\n"));
    // An order image answered the earlier order: nothing is in flight.
    CAction_CancelOrder cancel;
    cancel.m_orderId = "500";
    std::future<int> call = std::async(std::launch::async, [&] { return engine->DoBlockAction(cancel); });
    ASSERT_EQ(FirstLine(its).rfind("ORD|cancel|6|500|", 0), 0u) << its.Received();
    its.Send("image|ERRORD_2|0|FUTA|11|0|4|1|3|4480.00|39|144|25|no longer working|\r\n");
    EXPECT_EQ(call.get(), 0);
    EXPECT_EQ(cancel.m_errorCode, "144");
    EXPECT_EQ(cancel.m_errorText, "no longer working");
}

}  // namespace
