// A paged list reaches the host with its page total, so the host can tell a
// complete list (as many items as rowCount) from one still being received.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ReplayFeed.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"
#include "store/StoreCaps.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ReplyEngineFixture.h"

namespace {

struct PagedCase {
    const char* name;
    const char* message;  // the name of the paged reply
    const char* tags;     // one item's tags
    // rows and rowCount as the host's copy shows them; -1 rows when the copy returned 0
    std::function<std::pair<int, int>(CKestrix&, int staleRowCount)> read;
    int KxStoreDrops::*dropped;  // where GetStoreState counts the rows the cap left out
};

void PrintTo(const PagedCase& c, std::ostream* os) { *os << c.name; }

// The process-wide row cap for one test.
struct RowCap {
    explicit RowCap(int rows) { EXPECT_EQ(CKestrix::SetStoreCaps(CStoreCaps::kDefaultOrders, rows), 1); }
    ~RowCap() { CKestrix::SetStoreCaps(CStoreCaps::kDefaultOrders, CStoreCaps::kDefaultPagedRows); }
};

template <class Family, int (CKestrix::*Get)(Family&)>
std::pair<int, int> Read(CKestrix& engine, int staleRowCount) {
    Family copy;
    copy.rowCount = staleRowCount;  // what the host's copy held before
    if ((engine.*Get)(copy) == 0) return {-1, copy.rowCount};
    return {copy.rows.GetSize(), copy.rowCount};
}

class PagedRowCountTest : public ReplyEngineTest, public ::testing::WithParamInterface<PagedCase> {
protected:
    void SetUp() override {
        ReplyEngineTest::SetUp();
        ASSERT_EQ(engine->Start(0), 1);
    }
    void Page(int page, int pages) {
        const PagedCase& c = GetParam();
        const std::string item =
            std::string(c.message) + "|" + std::to_string(page) + "/" + std::to_string(pages) + "|" + c.tags + "\r\n";
        ASSERT_TRUE(Deliver(*engine, item.c_str()));
    }
};

TEST_P(PagedRowCountTest, AHostReadsTheListToCompletionByItsRowCount) {
    const PagedCase& c = GetParam();
    constexpr int kPages = 3;
    EXPECT_EQ(c.read(*engine, 99), std::make_pair(-1, 99)) << "an empty list leaves the host's copy alone";
    for (int page = 1; page <= kPages; ++page) {
        Page(page, kPages);
        const auto [rows, rowCount] = c.read(*engine, 0);
        EXPECT_EQ(rowCount, kPages) << "page " << page;
        EXPECT_EQ(rows, page);
        EXPECT_EQ(rows == rowCount, page == kPages) << "complete only after the last page";
    }
    // The next reply starts again at page 1 with its own total.
    Page(1, 1);
    EXPECT_EQ(c.read(*engine, 0), std::make_pair(1, 1));
}

// A reply longer than the row cap: the host's copy is complete after the
// last page all the same, and the engine says how many rows it left out.
TEST_P(PagedRowCountTest, AReplyCutAtTheRowCapCompletesAndSaysWhatWasDropped) {
    const PagedCase& c = GetParam();
    constexpr int kCap = 2;
    constexpr int kPages = 5;
    const RowCap cap(kCap);
    kxtest::EventRecorder recorder;
    recorder.Attach(*engine);
    // The hook goes before the recorder does, on every way out.
    const std::unique_ptr<CKestrix, void (*)(CKestrix*)> detach(engine.get(),
                                                                [](CKestrix* e) { e->SetEventHook(nullptr, nullptr); });
    KxStoreDrops dropped{};
    for (int page = 1; page <= kPages; ++page) {
        Page(page, kPages);
        const auto [rows, rowCount] = c.read(*engine, 0);
        EXPECT_EQ(rows, std::min(page, kCap)) << "page " << page;
        EXPECT_EQ(rows == rowCount, page == kPages) << "complete only after the last page, page " << page;
        engine->GetStoreState(dropped);
        EXPECT_EQ(dropped.*c.dropped, std::max(0, page - kCap)) << "page " << page;
    }
    EXPECT_EQ(engine->GetStoreState(dropped), CKestrix::kStoreRowCapReached);
    EXPECT_TRUE(
        recorder.WaitFor([](const KxEvent& e) { return e.kind == kKxEventStoreCapReached && e.count == 3; }, 5000))
        << "no event with the count of rows dropped";
    // The next reply fits: nothing dropped, complete as always.
    Page(1, 1);
    EXPECT_EQ(c.read(*engine, 0), std::make_pair(1, 1));
    EXPECT_EQ(engine->GetStoreState(dropped), 0);
    EXPECT_EQ(dropped.*c.dropped, 0);
}

// Positions are published whole on their last page; GetStoreState counts what the cap left out.
TEST_F(ReplyEngineTest, APositionReplyCutAtTheRowCapIsPublishedWithItsDropCount) {
    ASSERT_EQ(engine->Start(0), 1);
    const RowCap cap(2);
    for (int page = 1; page <= 4; ++page)
        ASSERT_TRUE(Deliver(
            *engine, ("position|" + std::to_string(page) + "/4|0|C" + std::to_string(page) + "|4|1|\r\n").c_str()));
    USER_QX_DATA::position positions;
    EXPECT_EQ(engine->GetPosition(positions), 1);
    EXPECT_EQ(positions.rows.GetSize(), 2);
    KxStoreDrops dropped{};
    engine->GetStoreState(dropped);
    EXPECT_EQ(dropped.positions, 2);
    engine->InitData();
    engine->GetStoreState(dropped);
    EXPECT_EQ(dropped.positions, 0) << "InitData forgets what it emptied";
}

// However a cut reply's pages end, the hook hears of the cut once per reply:
// pages without a counter are each a last page and never bring a first page,
// and a last page may come twice. A first page starts the next reply, whose
// cut is heard of again.
struct CutReplyCase {
    const char* name;
    const char* message;               // the paged reply's name
    const char* tags;                  // one item's tags
    std::vector<const char*> headers;  // each page's counter; the cap is 2 rows
    int reports;                       // cut reports per reply
};

void PrintTo(const CutReplyCase& c, std::ostream* os) { *os << c.name; }

const CutReplyCase kCutReplyCases[] = {
    {"HistoryLastPageTwice", "history", "0|FUTA|6|100001|5|4|", {"1/3", "2/3", "3/3", "3/3"}, 1},
    {"HistoryWithoutACounter", "history", "0|FUTA|6|100001|5|4|", {"A", "A", "A", "A"}, 1},
    {"FillsWithoutACounter", "querytrade", "0|FUTA|3|4480.00|4|1|", {"A", "A", "A", "A"}, 1},
    {"PositionsWithoutACounter", "position", "0|C1|4|1|", {"A", "A", "A", "A"}, 1},
    // Without a counter a beginning-of-day reply never ends, so never reports.
    {"BeginningOfDayWithoutACounter", "boddata", "0|FUTA|4|2|115|4490.00|", {"A", "A", "A", "A"}, 0},
};

class CutReplyReports : public ReplyEngineTest, public ::testing::WithParamInterface<CutReplyCase> {};

TEST_P(CutReplyReports, ACutReplyIsReportedOnce) {
    const CutReplyCase& c = GetParam();
    ASSERT_EQ(engine->Start(0), 1);
    const RowCap cap(2);
    kxtest::EventRecorder recorder;
    recorder.Attach(*engine);
    const std::unique_ptr<CKestrix, void (*)(CKestrix*)> detach(engine.get(),
                                                                [](CKestrix* e) { e->SetEventHook(nullptr, nullptr); });
    const auto page = [&](const char* header) { return std::string(c.message) + "|" + header + "|" + c.tags + "\r\n"; };
    std::string reply;
    for (const char* header : c.headers) reply += page(header);
    const auto cutReports = [&] {
        int reports = 0;
        for (const kxtest::SeenEvent& seen : recorder.OfKind(kKxEventStoreCapReached))
            reports += seen.text.find("cut at the row cap") != std::string::npos;
        return reports;
    };
    // Fed as one item: once it returns, every event of it was delivered.
    ASSERT_TRUE(KxFeedRecorded(*engine, kItsConnection, CString(reply.c_str()), 10000));
    EXPECT_EQ(cutReports(), c.reports) << "the first reply";
    ASSERT_TRUE(KxFeedRecorded(*engine, kItsConnection, CString((page("1/1") + reply).c_str()), 10000));
    EXPECT_EQ(cutReports(), 2 * c.reports) << "a first page starts a reply whose cut is reported again";
}

INSTANTIATE_TEST_SUITE_P(Replies, CutReplyReports, ::testing::ValuesIn(kCutReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Families, PagedRowCountTest,
    ::testing::Values(PagedCase{"History", "history", "0|FUTA|6|100001|5|4|",
                                &Read<USER_QX_DATA::orderHistory, &CKestrix::GetHistoryOrder>, &KxStoreDrops::history},
                      PagedCase{"Trades", "querytrade", "0|FUTA|3|4480.00|4|1|",
                                &Read<USER_QX_DATA::tradeQuery, &CKestrix::GetTrade>, &KxStoreDrops::fills},
                      PagedCase{"BeginningOfDay", "boddata", "0|FUTA|4|2|115|4490.00|",
                                &Read<USER_QX_DATA::bodPosition, &CKestrix::GetBODPosition>,
                                &KxStoreDrops::bodPositions}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
