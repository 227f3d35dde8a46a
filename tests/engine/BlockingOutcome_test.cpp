// DoBlockActionOutcome against the simulator: every way a blocking call can
// end, the order numbers that answer new orders, and the refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/Kestrix.h"
#include "tests/engine/SimEngine.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/NetEngineFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// SimBuy supplies the account and the other fields; only contract, quantity, price and side vary.
// The table below spoils one of them at a time, so each error code has a single cause.
std::unique_ptr<CAction> Order(const char* contract, const char* quantity, const char* price, const char* side) {
    auto order = std::make_unique<CAction_AddOrder>(SimBuy(price));
    order->m_tag0 = contract;
    order->m_tag4 = quantity;
    order->m_tag11 = side;
    return order;
}

std::unique_ptr<CAction> AccountQuery(const char* account) {
    auto query = std::make_unique<CAction_QueryAccount>();
    query->m_account = account;
    return query;
}

std::unique_ptr<CAction> Cancel(const char* orderNo) {
    auto cancel = std::make_unique<CAction_CancelOrder>();
    cancel->m_orderId = orderNo;
    return cancel;
}

// One action that the server turns into two orders, so its answer is complete only with two order
// numbers.
std::unique_ptr<CAction> OcoPair() {
    auto pair = std::make_unique<CAction_AddOCOOrder>();
    pair->m_tag0 = "FUTA";
    pair->m_tag3 = "4480.00";
    pair->m_tag4 = "1";
    pair->m_account = "DEMO001";
    pair->m_tag11 = "0";
    pair->m_actPrice = "4520.00";
    pair->m_stopDir = "0";
    return pair;
}

std::unique_ptr<CAction> OaoChain() {
    auto chain = std::make_unique<CAction_AddOAOOrder>();
    // The first leg is on side 0 and the other two on side 1, one priced above it and one below.
    // Each leg becomes an order of its own, hence three numbers in the outcome.
    const CAction_OAOLeg legs[] = {{"FUTA", "4480.00", "1", "0"}, {"FUTA", "4600.00", "1", "1"},
                                   {"FUTA", "4400.00", "1", "1"}};
    chain->m_leg1 = legs[0];
    chain->m_leg2 = legs[1];
    chain->m_leg3 = legs[2];
    chain->m_account = "DEMO001";
    return chain;
}

// ---- a table of outcomes ----

struct OutcomeCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    int kind;
    const char* code;  // "" = none
    int orders;        // order numbers in the outcome
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Each row sends one action to the simulator and compares the whole outcome. The rows are all sent
// and answered, so none of them may carry a refusal reason.
class OutcomeTableTest : public SimEngineTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTableTest, EndsAsTheServerAnswered) {
    const OutcomeCase& c = GetParam();
    std::unique_ptr<CAction> action = c.make();
    KxOutcome outcome;
    // The kind comes back twice, as the return value and in the outcome, and the two must agree.
    EXPECT_EQ(engine->DoBlockActionOutcome(*action, outcome), c.kind) << KxOutcomeKindText(outcome.kind);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_STREQ(outcome.code, c.code);
    EXPECT_EQ(outcome.orderCount, c.orders);
    EXPECT_EQ(outcome.refusal, KX_REFUSAL_NONE);
    if (c.kind == KX_OUTCOME_REJECTED || c.kind == KX_OUTCOME_SERVER_ERROR) {
        EXPECT_STRNE(outcome.text, "");
        // Code and text are handed over in two places, the outcome and the action itself, so
        // callers that look only at the action see the same error.
        EXPECT_EQ(action->m_errorCode, c.code) << "the code also reaches the action";
        EXPECT_EQ(action->m_errorText, outcome.text);
    }
    // Each order number names an order the book holds.
    USER_QX_DATA::order book;
    engine->GetOrder(book);
    std::set<std::string> inBook;
    for (const USER_QX_DATA::orderItem& row : book.rows) inBook.insert(row.orderNo.ToStdString());
    // Guards against numbers that were made up or left over: each one must be found in the
    // engine's own book. Rows that expect 0 orders skip the loop.
    for (int i = 0; i < outcome.orderCount; ++i) EXPECT_EQ(inBook.count(outcome.orderNo[i]), 1u) << outcome.orderNo[i];
}

// An error to an order or a cancel counts as a rejection, while an error to a query counts as a
// server error: cancelling unknown order 999999 gives REJECTED with 143, querying unknown account
// NOBODY gives SERVER_ERROR with 110.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeTableTest,
    ::testing::Values(OutcomeCase{"NewOrder", [] { return Order("FUTA", "1", "4480.00", "0"); }, KX_OUTCOME_ANSWERED,
                                  "", 1},
                      OutcomeCase{"OcoPairAnswersWithBothLegs", &OcoPair, KX_OUTCOME_ANSWERED, "", 2},
                      OutcomeCase{"OaoChainAnswersWithThreeLegs", &OaoChain, KX_OUTCOME_ANSWERED, "", 3},
                      OutcomeCase{"Query", [] { return AccountQuery("DEMO001"); }, KX_OUTCOME_ANSWERED, "", 0},
                      OutcomeCase{"UnknownContract", [] { return Order("NOPE", "1", "4480.00", "0"); },
                                  KX_OUTCOME_REJECTED, "140", 0},
                      OutcomeCase{"BadQuantity", [] { return Order("FUTA", "0", "4480.00", "0"); },
                                  KX_OUTCOME_REJECTED, "141", 0},
                      OutcomeCase{"PriceOffTheTick", [] { return Order("FUTA", "1", "4480.10", "0"); },
                                  KX_OUTCOME_REJECTED, "142", 0},
                      OutcomeCase{"CancelOfAnUnknownOrder", [] { return Cancel("999999"); }, KX_OUTCOME_REJECTED,
                                  "143", 0},
                      OutcomeCase{"BadSide", [] { return Order("FUTA", "1", "4480.00", "7"); }, KX_OUTCOME_REJECTED,
                                  "146", 0},
                      OutcomeCase{"QueryOfAnUnknownAccount", [] { return AccountQuery("NOBODY"); },
                                  KX_OUTCOME_SERVER_ERROR, "110", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- order numbers and the book ----

using BlockingOutcomeTest = SimEngineTest;

// The server answers the working-order query with the orders' images, or with
// an error when none works: either ends the wait, well before the time limit.
TEST_F(BlockingOutcomeTest, TheWorkingOrderQueryIsAnsweredByTheOrdersImages) {
    CAction_QuerySubOrder working;
    working.m_account = "DEMO001";
    KxOutcome none;
    // With no order working the server answers with error 130. That still ends the wait, but as a
    // server error and not as an empty answer.
    EXPECT_EQ(engine->DoBlockActionOutcome(working, none), KX_OUTCOME_SERVER_ERROR);
    EXPECT_STREQ(none.code, "130");

    for (const char* price : {"4480.00", "4470.00"}) {
        CAction_AddOrder order = SimBuy(price);
        ASSERT_EQ(engine->DoAction(order), 1);
    }
    // DoAction returns without the server's answer, so the test waits until the simulator has the
    // second order's line. The line is made of number and value pairs: m_tag4 travels as 4|1 and
    // m_tag3 as 3|4470.00.
    ASSERT_TRUE(sim.WaitForReceived(kxsim::kIts, "ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4470.00|", 2000));
    KxOutcome some;
    EXPECT_EQ(engine->DoBlockActionOutcome(working, some), KX_OUTCOME_ANSWERED);
    EXPECT_LT(some.elapsedMs, limitMs);
    // The plain blocking call has no outcome to copy for a query (it returns 0), but its wait
    // ends with the images instead of running out the time limit.
    const Clock::time_point start = Clock::now();
    // The return value says nothing for a query, so only the time taken is checked.
    engine->DoBlockAction(working);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(limitMs));
}

TEST_F(BlockingOutcomeTest, ACancelIsAnsweredByItsOwnOrdersImage) {
    CAction_AddOrder first = SimBuy("4480.00");
    CAction_AddOrder second = SimBuy("4470.00");
    KxOutcome placed[2];
    ASSERT_EQ(engine->DoBlockActionOutcome(first, placed[0]), KX_OUTCOME_ANSWERED);
    ASSERT_EQ(engine->DoBlockActionOutcome(second, placed[1]), KX_OUTCOME_ANSWERED);
    EXPECT_STRNE(placed[0].orderNo[0], placed[1].orderNo[0]);

    CAction_CancelOrder cancel;
    // The older of the two orders is cancelled, so a match on the latest order instead of the
    // order number would name the wrong one.
    cancel.m_orderId = placed[0].orderNo[0];
    KxOutcome cancelled;
    ASSERT_EQ(engine->DoBlockActionOutcome(cancel, cancelled), KX_OUTCOME_ANSWERED);
    ASSERT_EQ(cancelled.orderCount, 1);
    EXPECT_STREQ(cancelled.orderNo[0], placed[0].orderNo[0]);
    EXPECT_EQ(sim.OrderStatus(placed[0].orderNo[0]), "4");
    // The second order keeps status 1 while the cancelled one went to 4, so the cancel touched
    // only its own order.
    EXPECT_EQ(sim.OrderStatus(placed[1].orderNo[0]), "1");
}

// Four threads place ten orders each through one engine. The 40 numbers must all differ, and each
// must belong to an order at the price of the thread that was given it: thread 2 uses 4402.00, so
// the book must show 4402.00 for all its numbers.
TEST_F(BlockingOutcomeTest, AddsFromSeveralThreadsEachGetTheirOwnOrderNumber) {
    constexpr int kThreads = 4;
    constexpr int kOrders = 10;
    std::vector<std::future<std::vector<std::string>>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable is captured by value because it moves on while the thread runs; the
        // rest is shared by reference.
        threads.push_back(std::async(std::launch::async, [&, t] {
            std::vector<std::string> numbers;
            for (int i = 0; i < kOrders; ++i) {
                // Each thread's own price, so the book tells which add an order came from.
                const std::string price = std::to_string(4400 + t) + ".00";
                CAction_AddOrder order = SimBuy(price.c_str());
                KxOutcome outcome;
                // A call that is not answered ends the thread's list early, and the size check
                // below reports it: a failure on the fourth order leaves 3 numbers instead of 10.
                if (engine->DoBlockActionOutcome(order, outcome) != KX_OUTCOME_ANSWERED) return numbers;
                numbers.push_back(outcome.orderNo[0]);
            }
            return numbers;
        }));
    }
    std::map<std::string, std::string> priceOf;
    USER_QX_DATA::order book;
    std::vector<std::vector<std::string>> results;
    // All threads are collected before the book is read, so the book is complete when the prices
    // are looked up.
    for (auto& thread : threads) results.push_back(thread.get());
    engine->GetOrder(book);
    for (const USER_QX_DATA::orderItem& row : book.rows) priceOf[row.orderNo.ToStdString()] = row.price.ToStdString();
    std::set<std::string> all;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), static_cast<size_t>(kOrders)) << "thread " << t;
        for (const std::string& number : results[t]) {
            // insert reports false for a number already in the set, which would mean that two
            // calls were given the same order.
            EXPECT_TRUE(all.insert(number).second) << number << " named by two calls";
            // A number the book does not hold gives an empty price here, so it fails the
            // comparison too.
            EXPECT_EQ(priceOf[number], std::to_string(4400 + t) + ".00") << number;
        }
    }
}

// ---- no answer, offline, stopped ----

TEST_F(BlockingOutcomeTest, ASilentServerGivesNoAnswerAndTheOrderIsStillNamedByTheBookLater) {
    engine->SetTimeOut(300);
    // A muted simulator still receives and records requests but sends no answer, so only the time
    // limit can end the call.
    sim.SetMuted(kxsim::kIts, true);
    CAction_AddOrder order = SimBuy();
    KxOutcome outcome;
    EXPECT_EQ(engine->DoBlockActionOutcome(order, outcome), KX_OUTCOME_NO_ANSWER);
    EXPECT_EQ(outcome.orderCount, 0);
    // Allows the wait to end 5 ms short of the 300 ms limit, and up to a second late on a busy
    // machine.
    EXPECT_GE(outcome.elapsedMs, 295);
    EXPECT_LT(outcome.elapsedMs, 300 + 1000);
    EXPECT_TRUE(sim.WaitForReceived(kxsim::kIts, "ORD|add|", 2000)) << "the request did go out";
}

// Also the "online but deaf" states: after StopNet or CloseSSMsock the
// connections may still read online, yet nothing received would be applied.
TEST_F(BlockingOutcomeTest, ClosedConnectionsSendNothing) {
    const std::pair<const char*, std::function<void(CKestrix&)>> closes[] = {
        {"CloseSSMsock", [](CKestrix& e) { e.CloseSSMsock(); }},
        {"StopNet", [](CKestrix& e) { e.StopNet(); }},
    };
    // Both ways of closing run on the same engine, one after the other, so StopNet meets
    // connections that CloseSSMsock has already been at.
    for (const auto& [name, close] : closes) {
        close(*engine);
        // Forgets what the simulator received earlier, so that an order seen below could only come
        // from this call.
        sim.ClearTraffic();
        CAction_AddOrder order = SimBuy();
        KxOutcome outcome;
        EXPECT_EQ(engine->DoBlockActionOutcome(order, outcome), KX_OUTCOME_OFFLINE) << name;
        EXPECT_LT(outcome.elapsedMs, 1000) << name;
        // Absence can only be shown by waiting, so each round spends these 200 ms when all is
        // well.
        EXPECT_FALSE(sim.WaitForReceived(kxsim::kIts, "ORD|add|", 200)) << name;
    }
}

TEST_F(BlockingOutcomeTest, StoppingTheEngineEndsAWaitInProgress) {
    // With a limit of ten minutes, only Stop can end the wait within the five seconds allowed
    // below.
    engine->SetTimeOut(600000);
    sim.SetMuted(kxsim::kIts, true);
    CAction_AddOrder order = SimBuy();
    KxOutcome outcome;
    std::future<int> call = std::async(std::launch::async, [&] { return engine->DoBlockActionOutcome(order, outcome); });
    // The order on the wire shows that the call is past its checks and has sent, so Stop meets a
    // request in progress and not one about to be refused.
    ASSERT_TRUE(sim.WaitForReceived(kxsim::kIts, "ORD|add|", 5000));
    engine->Stop();
    // Asked before get, which would itself block until the call ends.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(call.get(), KX_OUTCOME_STOPPED);
}

// Calls take turns: one that cannot have its turn within its own limit is
// refused without sending, and the turn still passes on in order.
TEST_F(BlockingOutcomeTest, ACallThatGetsNoTurnWithinItsLimitIsRefusedAsBusy) {
    sim.SetMuted(kxsim::kIts, true);
    // The first call holds the turn for 1500 ms. The limit is lowered to 200 ms only after its
    // order has gone out, so the second call gives up long before the turn comes free.
    engine->SetTimeOut(1500);
    CAction_AddOrder first = SimBuy();
    KxOutcome firstOutcome;
    std::future<int> holding =
        std::async(std::launch::async, [&] { return engine->DoBlockActionOutcome(first, firstOutcome); });
    ASSERT_TRUE(sim.WaitForReceived(kxsim::kIts, "ORD|add|", 5000));
    engine->SetTimeOut(200);
    CAction_AddOrder second = SimBuy("4470.00");
    KxOutcome outcome;
    EXPECT_EQ(engine->DoBlockActionOutcome(second, outcome), KX_OUTCOME_REFUSED);
    EXPECT_EQ(outcome.refusal, KX_REFUSAL_BUSY);
    // 700 ms is still well under the first call's 1500, so passing shows that the second did not
    // wait for the first to finish.
    EXPECT_LT(outcome.elapsedMs, 200 + 500);
    EXPECT_EQ(holding.get(), KX_OUTCOME_NO_ANSWER);
    // Counted after the first call has ended, when the turn is free again, so an order sent late
    // by the refused call would have had its chance to show up.
    EXPECT_EQ(sim.Received(kxsim::kIts).size(), 1u) << "the refused call sent nothing";
}

// ---- refusals ----

// A host class that names the add-order type but is not the add-order class.
class CNotAnOrder : public CAction {
public:
    // The same type code as an add-order, so only the check of the object's class can tell the two
    // apart. The order's fields do not exist in this object and must not be read from it.
    int GetActionType() override { return 19; }
    int GetReplyCode() override { return 7; }
};

// A host class derived from a library class keeps its class.
class CTaggedOrder : public CAction_AddOrder {
public:
    // The override gives the object a class of its own while the order's fields stay in place, so
    // the class check has to accept derived classes and not just an exact match.
    int GetReplyCode() override { return 7; }
};

struct RefusalCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    int reason;
    const char* secret;  // a value that must not reach the log; "" = none
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public SimEngineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NothingIsSentAndTheReasonIsLoggedWithoutTheValue) {
    const RefusalCase& c = GetParam();
    // Set up before the call so that it catches the refusal's log line.
    CapturedLog log;
    sim.ClearTraffic();
    std::unique_ptr<CAction> action = c.make();
    KxOutcome outcome;
    EXPECT_EQ(engine->DoBlockActionOutcome(*action, outcome), KX_OUTCOME_REFUSED);
    EXPECT_EQ(outcome.refusal, c.reason);
    EXPECT_STREQ(outcome.text, KxRefusalText(c.reason));
    EXPECT_EQ(engine->GetLastRefusal(), c.reason);
    EXPECT_EQ(sim.Received(kxsim::kIts).size(), 0u);

    const std::string line =
        "action type " + std::to_string(action->GetActionType()) + " refused: " + KxRefusalText(c.reason);
    EXPECT_TRUE(log.WaitFor(line)) << line;
    // An empty string is found in any text, so rows without a secret must skip the search.
    if (*c.secret != '\0') {
        for (const std::string& logged : log.Lines()) EXPECT_EQ(logged.find(c.secret), std::string::npos) << logged;
        // The value is looked for in the log's plain bytes as well as in its lines.
        EXPECT_EQ(log.PlainBytes().find(c.secret), std::string::npos);
    }
    // DoAction is refused for the same reason.
    engine->CleanError();
    // DoAction has no outcome to fill: it returns 0, and the reason is read through
    // GetLastRefusal.
    EXPECT_EQ(engine->DoAction(*action), 0);
    EXPECT_EQ(engine->GetLastRefusal(), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        RefusalCase{"BarInAValue",
                    [] {
                        auto order = std::make_unique<CAction_AddOrder>(SimBuy());
                        // The bar separates fields on the wire, so this value would be read as pin
                        // followed by a further field 6 holding 100001.
                        order->m_tag510 = "pin|6|100001";
                        return order;
                    },
                    KX_REFUSAL_UNSAFE_VALUE, "pin|6|100001"},
        RefusalCase{"LineEndInAValue",
                    [] {
                        auto order = std::make_unique<CAction_AddOrder>(SimBuy());
                        // The line end closes a request on the wire, so the rest of this price
                        // would be read as a second request, a cancel.
                        order->m_tag3 = "4480.00\nORD|cancel|6|1|";
                        return order;
                    },
                    KX_REFUSAL_UNSAFE_VALUE, "ORD|cancel"},
        RefusalCase{"ClassOfAnotherType", [] { return std::make_unique<CNotAnOrder>(); }, KX_REFUSAL_WRONG_CLASS, ""},
        RefusalCase{"UnknownType", [] { return std::make_unique<CAction>(); }, KX_REFUSAL_UNKNOWN_TYPE, ""},
        RefusalCase{"CustomQueryOfNoKind",
                    [] {
                        auto query = std::make_unique<CAction_CustomQuery>();
                        // No query can be composed for kind 3, which is reported as a missing
                        // value and not as an unknown type.
                        query->m_queryKind = 3;
                        return query;
                    },
                    KX_REFUSAL_MISSING_VALUE, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockingOutcomeTest, AHostClassDerivedFromALibraryClassIsTaken) {
    CTaggedOrder order;
    // Assigns only the library part of the object, which keeps its own class and override.
    static_cast<CAction_AddOrder&>(order) = SimBuy();
    KxOutcome outcome;
    EXPECT_EQ(engine->DoBlockActionOutcome(order, outcome), KX_OUTCOME_ANSWERED);
    EXPECT_EQ(outcome.orderCount, 1);
}

TEST_F(BlockingOutcomeTest, AnEngineThatIsNotStartedRefusesBeforeSending) {
    CKestrix idle;
    CAction_AddOrder order = SimBuy();
    KxOutcome outcome;
    // The engine's connections were never brought online, so a well-formed order ends as offline
    // and not as refused.
    EXPECT_EQ(idle.DoBlockActionOutcome(order, outcome), KX_OUTCOME_OFFLINE);
    CAction unknown;
    // The type is checked before the connections: the same idle engine refuses an unknown type
    // instead of calling it offline.
    EXPECT_EQ(idle.DoBlockActionOutcome(unknown, outcome), KX_OUTCOME_REFUSED);
    EXPECT_EQ(idle.GetLastRefusal(), KX_REFUSAL_UNKNOWN_TYPE);
}

// The old call keeps its return value for orders (0) and now leaves the
// rejection's code and text in the action.
TEST_F(BlockingOutcomeTest, DoBlockActionCopiesARejectionIntoTheOrder) {
    auto order = Order("FUTA", "0", "4480.00", "0");
    // The 0 is the same for an accepted order, so the caller has to look at the action's error
    // code to learn of the rejection.
    EXPECT_EQ(engine->DoBlockAction(*order), 0);
    EXPECT_EQ(order->m_errorCode, "141");
    EXPECT_FALSE(order->m_errorText.IsEmpty());
}

// ---- correlation, with a server the test speaks for ----

class OutcomeCorrelationTest : public NetEngineTest {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        ConnectOnline(*engine, ssm, its);
        // In these images 6 carries the order number, 0 the contract, 5 the status, 4 the quantity
        // and 3 the price. Order 500 is thus known to the engine before each test starts.
        ASSERT_TRUE(Deliver(*engine, "image|ORD_1|6|500|0|FUTA|5|1|4|1|3|4480.00|\r\n"));  // in the book before
    }
    // Action and outcome are held by reference and written by the call's thread, so the test reads
    // the outcome only after get.
    std::future<int> Async(CAction& action, KxOutcome& outcome) {
        return std::async(std::launch::async, [&] { return engine->DoBlockActionOutcome(action, outcome); });
    }
    LoopbackServer ssm, its;
};

TEST_F(OutcomeCorrelationTest, ANewOrderIsAnsweredOnlyByAnOrderTheBookDidNotHold) {
    CAction_AddOrder order = SimBuy();
    KxOutcome outcome;
    std::future<int> call = Async(order, outcome);
    ASSERT_FALSE(FirstLine(its).empty());
    its.Send("image|ORD_2|6|500|0|FUTA|5|3|4|1|3|4480.00|\r\n");  // the earlier order fills
    // The image of order 500 is news, but not of a new order, so the call must still be waiting
    // after 300 ms. Order 501, which the book did not hold, then ends it.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    its.Send("image|ORD_3|6|501|0|FUTA|5|1|4|1|3|4480.00|\r\n");
    EXPECT_EQ(call.get(), KX_OUTCOME_ANSWERED);
    ASSERT_EQ(outcome.orderCount, 1);
    EXPECT_STREQ(outcome.orderNo[0], "501");
}

TEST_F(OutcomeCorrelationTest, AChangeIsAnsweredOnlyByAnImageOfItsOwnOrder) {
    // A second known order, so that the test can move an order other than the one being changed.
    ASSERT_TRUE(Deliver(*engine, "image|ORD_1|6|600|0|FUTA|5|1|4|1|3|4470.00|\r\n"));
    CAction_ChangeOrder change;
    change.m_orderId = "500";
    change.m_tag4 = 2;
    change.m_tag3 = "4480.00";
    KxOutcome outcome;
    std::future<int> call = Async(change, outcome);
    ASSERT_FALSE(FirstLine(its).empty());
    its.Send("image|ORD_2|6|600|0|FUTA|5|3|4|1|3|4470.00|\r\n");  // another order moves
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // The image of order 500 itself, with the quantity now 2, ends the wait that the image of
    // order 600 left running.
    its.Send("image|ORD_3|6|500|0|FUTA|5|1|4|2|3|4480.00|\r\n");
    EXPECT_EQ(call.get(), KX_OUTCOME_ANSWERED);
    ASSERT_EQ(outcome.orderCount, 1);
    EXPECT_STREQ(outcome.orderNo[0], "500");
}

// A group is answered once every line of it has its image; a rejection of a
// later leg still names the legs that were taken.
TEST_F(OutcomeCorrelationTest, AGroupWaitsForAnImageOfEveryLeg) {
    std::unique_ptr<CAction> pair = OcoPair();
    KxOutcome outcome;
    std::future<int> call = Async(*pair, outcome);
    ASSERT_FALSE(FirstLine(its).empty());
    its.Send("image|ORD_2|6|501|0|FUTA|5|1|\r\n");
    // One image for a pair of two: the first leg is in, but the call has to go on waiting for the
    // second.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Here 39 carries the code and 25 the text, and there is no order number, so the rejection is
    // matched to the waiting call without one.
    its.Send("image|ERRORD_1|0|FUTA|39|145|25|bad condition|\r\n");
    EXPECT_EQ(call.get(), KX_OUTCOME_REJECTED);
    EXPECT_STREQ(outcome.code, "145");
    EXPECT_STREQ(outcome.text, "bad condition");
    // The pair as a whole counts as rejected, yet leg 501 was taken and stays named, so the caller
    // can still act on it.
    ASSERT_EQ(outcome.orderCount, 1);
    EXPECT_STREQ(outcome.orderNo[0], "501");
}

}  // namespace
