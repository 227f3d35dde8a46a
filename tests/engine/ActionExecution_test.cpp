#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "tests/support/EngineFixture.h"

namespace {

std::vector<int> g_busyCalls;
void RecordBusy(int busy, void*) { g_busyCalls.push_back(busy); }

struct RefusalCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    int ssm, its, curr;  // connection status
    int useCurr;
    int expected;   // DoAction's result
    int netStatus;  // afterwards; 2 = untouched
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<CAction> AccountQuery() {
    auto query = std::make_unique<CAction_QueryAccount>();
    query->m_account = "A1";
    return query;
}

std::unique_ptr<CAction> PositionQuery() {
    auto query = std::make_unique<CAction_QueryPosition>();
    query->m_account = "A1";
    return query;
}

std::unique_ptr<CAction> Verify() {
    auto verify = std::make_unique<CAction_Verify>();
    verify->m_sessionId = "S";
    verify->m_userId = "U";
    return verify;
}

std::unique_ptr<CAction> NoLine() { return std::make_unique<CAction>(); }  // type 0: nothing to compose

// The engine is not started: no worker refreshes netStatus behind the test's back.
class DoActionTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_busyCalls.clear();
    }
    void TearDown() override {
        CKestrix::SetBusyCursorHook(nullptr, nullptr);
        EngineTest::TearDown();
    }
    void SetStatus(int ssm, int its, int curr) {
        CKestrixInternals::Ssm(*engine).SetStatu(ssm);
        CKestrixInternals::Its(*engine).SetStatu(its);
        CKestrixInternals::Curr(*engine).SetStatu(curr);
        CKestrixInternals::Data(*engine).netStatus = 2;
    }
};

TEST_P(DoActionTest, RefusesOrHandsOver) {
    const RefusalCase& c = GetParam();
    SetStatus(c.ssm, c.its, c.curr);
    engine->m_useCurr = c.useCurr;
    std::unique_ptr<CAction> action = c.make();
    EXPECT_EQ(engine->DoAction(*action), c.expected);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, c.netStatus);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoActionTest,
                         ::testing::Values(RefusalCase{"EmptyLine", &NoLine, 2, 2, 2, 0, 0, 2},
                                           RefusalCase{"SsmOfflineForAnItsAction", &PositionQuery, 3, 2, 2, 0, 0, 3},
                                           RefusalCase{"ItsOfflineForAnSsmAction", &Verify, 2, 1, 2, 0, 0, 3},
                                           RefusalCase{"AccountQueryWaitsForCurr", &AccountQuery, 2, 2, 3, 1, 0, 3},
                                           RefusalCase{"CurrOptionalByDefault", &AccountQuery, 2, 2, 3, 0, 1, 2},
                                           RefusalCase{"AccountQueryWithCurrOnline", &AccountQuery, 2, 2, 2, 1, 1, 2},
                                           RefusalCase{"CurrMattersOnlyForAccountQuery", &PositionQuery, 2, 2, 3, 1, 1,
                                                       2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoActionTest, DoActionNeverShowsTheBusyIndicator) {
    CKestrix::SetBusyCursorHook(&RecordBusy, nullptr);
    SetStatus(2, 2, 2);
    EXPECT_EQ(engine->DoAction(*PositionQuery()), 1);
    EXPECT_TRUE(g_busyCalls.empty());
}

TEST_F(DoActionTest, BlockingRefusalsReturnZeroAndClearTheBusyIndicator) {
    CKestrix::SetBusyCursorHook(&RecordBusy, nullptr);
    SetStatus(2, 2, 2);
    EXPECT_EQ(engine->DoBlockAction(*NoLine()), 0);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, 2);
    SetStatus(3, 2, 2);
    EXPECT_EQ(engine->DoBlockAction(*PositionQuery()), 0);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, 3);
    EXPECT_EQ(g_busyCalls, (std::vector<int>{1, 0, 1, 0}));
}

// Online connections but closed events (never started): the wait cannot be
// woken and gives up at once instead of spinning or sitting out the limit.
TEST_F(DoActionTest, BlockingCallOnAnEngineWithClosedEventsGivesUpAtOnce) {
    SetStatus(2, 2, 2);
    engine->SetTimeOut(600000);
    EXPECT_EQ(engine->DoBlockAction(*PositionQuery()), 0);
}

}  // namespace
