// A blocking query whose reply comes in pages ends with its last page, or
// says how much of the list came; the legacy blocking call is left as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "store/StoreCaps.h"
#include "tests/support/NetEngineFixture.h"

namespace {

struct PagedQueryCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    const char* message;  // the paged reply's name
    const char* tags;     // one row's tags
    int (*rows)(CKestrix&);
    const char* twoOfThree;  // the partial outcome's text after pages 1 and 2 of 3
};

void PrintTo(const PagedQueryCase& c, std::ostream* os) { *os << c.name; }

template <class Action>
std::unique_ptr<CAction> Query() {
    auto query = std::make_unique<Action>();
    if constexpr (requires { query->m_account; }) query->m_account = "DEMO001";
    return query;
}

template <class Family, int (CKestrix::*Get)(Family&)>
int Rows(CKestrix& engine) {
    Family copy;
    (engine.*Get)(copy);
    return copy.rows.GetSize();
}

class PagedOutcomeTest : public NetEngineTest, public ::testing::WithParamInterface<PagedQueryCase> {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        ConnectOnline(*engine, ssm, its);
    }
    void TearDown() override {
        KxStoreCaps().pagedRows = CStoreCaps::kDefaultPagedRows;
        NetEngineTest::TearDown();
    }
    // The call on its own thread, once its request is out.
    std::future<int> Call(CAction& action, KxOutcome& outcome) {
        std::future<int> call =
            std::async(std::launch::async, [&] { return engine->DoBlockActionOutcome(action, outcome); });
        EXPECT_FALSE(FirstLine(its).empty());
        return call;
    }
    void Page(int page, int pages) {
        const PagedQueryCase& c = GetParam();
        its.Send(std::string(c.message) + "|" + std::to_string(page) + "/" + std::to_string(pages) + "|" + c.tags +
                 "\r\n");
    }
    LoopbackServer ssm, its;
};

TEST_P(PagedOutcomeTest, TheCallEndsWithTheLastPage) {
    std::unique_ptr<CAction> query = GetParam().make();
    KxOutcome outcome;
    std::future<int> call = Call(*query, outcome);
    Page(1, 3);
    Page(2, 3);
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "answered with a part of the list";
    Page(3, 3);
    EXPECT_EQ(call.get(), KX_OUTCOME_ANSWERED) << outcome.text;
    EXPECT_EQ(GetParam().rows(*engine), 3);
}

TEST_P(PagedOutcomeTest, WithoutItsLastPageTheCallSaysHowMuchCame) {
    engine->SetTimeOut(700);
    std::unique_ptr<CAction> query = GetParam().make();
    KxOutcome outcome;
    std::future<int> call = Call(*query, outcome);
    Page(1, 3);
    Page(2, 3);
    EXPECT_EQ(call.get(), KX_OUTCOME_PARTIAL);
    EXPECT_STREQ(outcome.text, GetParam().twoOfThree);
    EXPECT_STREQ(outcome.code, "");
    EXPECT_STREQ(KxOutcomeKindText(outcome.kind), "partial");
}

// The rows beyond the cap are never kept: a reply cut there is complete
// though it holds fewer rows than its total.
TEST_P(PagedOutcomeTest, AReplyCutAtTheRowCapIsComplete) {
    KxStoreCaps().pagedRows = 2;
    std::unique_ptr<CAction> query = GetParam().make();
    KxOutcome outcome;
    std::future<int> call = Call(*query, outcome);
    for (int page = 1; page <= 3; ++page) Page(page, 3);
    EXPECT_EQ(call.get(), KX_OUTCOME_ANSWERED) << outcome.text;
    EXPECT_EQ(GetParam().rows(*engine), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Families, PagedOutcomeTest,
    ::testing::Values(
        PagedQueryCase{"History", &Query<CAction_QueryHistory>, "history", "0|FUTA|6|100001|5|4|",
                       &Rows<USER_QX_DATA::orderHistory, &CKestrix::GetHistoryOrder>, "2 of 3 rows"},
        PagedQueryCase{"Fills", &Query<CAction_QueryTrade>, "querytrade", "0|FUTA|3|4480.00|4|1|",
                       &Rows<USER_QX_DATA::tradeQuery, &CKestrix::GetTrade>, "2 of 3 rows"},
        PagedQueryCase{"BeginningOfDay", &Query<CAction_BodData>, "boddata", "0|FUTA|4|2|115|4490.00|",
                       &Rows<USER_QX_DATA::bodPosition, &CKestrix::GetBODPosition>, "2 of 3 rows"},
        // The positions' total comes with the last page, which publishes the rows.
        PagedQueryCase{"Positions", &Query<CAction_QueryPosition>, "position", "0|FUTA|4|2|115|4490.00|",
                       &Rows<USER_QX_DATA::position, &CKestrix::GetPosition>, "2 rows, the last page missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// DoBlockAction keeps its old end: the first page of a paged reply ends it,
// and it returns 0 as it always did for a query with nothing to copy.
using LegacyPagedQueryTest = NetEngineTest;

TEST_F(LegacyPagedQueryTest, TheBlockingCallStillEndsOnTheFirstPage) {
    LoopbackServer ssm, its;
    ConnectOnline(*engine, ssm, its);
    engine->SetTimeOut(5000);
    CAction_QueryHistory query;
    query.m_account = "DEMO001";
    std::future<int> call = std::async(std::launch::async, [&] { return engine->DoBlockAction(query); });
    ASSERT_FALSE(FirstLine(its).empty());
    its.Send("history|1/3|0|FUTA|6|100001|5|4|\r\n");
    ASSERT_EQ(call.wait_for(std::chrono::milliseconds(4000)), std::future_status::ready)
        << "waited for pages the legacy call never waited for";
    EXPECT_EQ(call.get(), 0);
}

}  // namespace
