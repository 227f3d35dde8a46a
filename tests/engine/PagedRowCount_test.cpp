// A paged list reaches the host with its page total, so the host can tell a
// complete list (as many items as rowCount) from one still being received.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kestrix/Kestrix.h"
#include "tests/support/ReplyEngineFixture.h"

namespace {

struct PagedCase {
    const char* name;
    const char* message;  // the name of the paged reply
    const char* tags;     // one item's tags
    // rows and rowCount as the host's copy shows them; -1 rows when the copy returned 0
    std::function<std::pair<int, int>(CKestrix&, int staleRowCount)> read;
};

void PrintTo(const PagedCase& c, std::ostream* os) { *os << c.name; }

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
        const std::string item = std::string(c.message) + "|" + std::to_string(page) + "/" + std::to_string(pages) +
                                 "|" + c.tags + "\r\n";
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

INSTANTIATE_TEST_SUITE_P(
    Families, PagedRowCountTest,
    ::testing::Values(
        PagedCase{"History", "history", "0|FUTA|6|100001|5|4|",
                  &Read<USER_QX_DATA::orderHistory, &CKestrix::GetHistoryOrder>},
        PagedCase{"Trades", "querytrade", "0|FUTA|3|4480.00|4|1|", &Read<USER_QX_DATA::tradeQuery, &CKestrix::GetTrade>},
        PagedCase{"BeginningOfDay", "boddata", "0|FUTA|4|2|115|4490.00|",
                  &Read<USER_QX_DATA::bodPosition, &CKestrix::GetBODPosition>}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
