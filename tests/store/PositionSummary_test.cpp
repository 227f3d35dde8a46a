/*
 * Checks two summaries of an account's positions, one fed by orders and one by fills, first on
 * rows worked out by hand and then on random books. Brace lists pass through the builders into row
 * lists, a summary appends its rows to an output list, and that list is flattened to text so that
 * one vector comparison covers both content and row order. For the random books, each summary has
 * a slow reference that recomputes the same rows by plain scans. The fill reference ends in the
 * same text form as the hand-written cases, while the working-order reference uses a shorter one.
 */
#include "store/PositionSummary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using USER_QX_DATA::bodPositionItem;
using USER_QX_DATA::CombinationPosition;
using USER_QX_DATA::orderItem;
using USER_QX_DATA::positionItem;
using USER_QX_DATA::tradeItem;

// ---- small builders ----

KxPositionRows Positions(std::initializer_list<positionItem> items) {
    KxPositionRows rows;
    // The elements of an initializer_list are const, so the loop takes a copy of each and hands
    // Add an object of its own.
    for (positionItem item : items) rows.Add(item);
    return rows;
}
KxBodRows Bod(std::initializer_list<bodPositionItem> items) {
    KxBodRows rows;
    for (bodPositionItem item : items) rows.Add(item);
    return rows;
}
// Quantities are passed as text, the total before the filled part. Side "0" is a buy and "1" a
// sell. Fields not set here, such as the order number, keep their defaults, so the summaries must
// work without them.
orderItem Order(const char* contract, const char* side, const char* status, const char* quantity, const char* filled) {
    orderItem item;
    item.contract = contract;
    item.side = side;
    item.status = status;
    item.quantity = quantity;
    item.filledQuantity = filled;
    return item;
}
KxOrderRows Orders(std::initializer_list<orderItem> items) {
    KxOrderRows rows;
    for (orderItem item : items) rows.Add(item);
    return rows;
}
// The quantity comes before the price; both are text, so swapping them compiles and only shows up
// as wrong sums.
tradeItem Fill(const char* contract, const char* side, const char* quantity, const char* price) {
    tradeItem item;
    item.contract = contract;
    item.side = side;
    item.quantity = quantity;
    item.price = price;
    return item;
}
KxTradeRows Fills(std::initializer_list<tradeItem> items) {
    KxTradeRows rows;
    for (tradeItem item : items) rows.Add(item);
    return rows;
}

// One summary row as text, with the doubles as %.6g.
std::string Show(const CombinationPosition& row) {
    // Four %.6g values of at most 13 characters each plus 29 characters of labels come to 81, so
    // the buffer cannot cut a row short.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "avg=%.6g buyAmt=%.6g sellAmt=%.6g bodAmt=%.6g", row.averagePrice,
                  row.buyAmount, row.sellAmount, row.bodAmount);
    // Quantities are shown as the text they hold, so a field left unset prints nothing after its
    // "=" and stays distinct from one set to "0".
    return row.contract.ToStdString() + " net=" + row.netQuantity.ToStdString() +
           " buy=" + row.buyQuantity.ToStdString() + " sell=" + row.sellQuantity.ToStdString() +
           " bod=" + row.bodQuantity.ToStdString() + " pend=" + row.pendingSellQuantity.ToStdString() +
           " avail=" + row.availableQuantity.ToStdString() + " " + numbers;
}
std::vector<std::string> ShowAll(const KxSummaryRows& rows) {
    std::vector<std::string> shown;
    for (const CombinationPosition& row : rows) shown.push_back(Show(row));
    return shown;
}

// The working-order summary leaves all four doubles at zero, even for a position that carries a
// price, such as the first A row below with its 100.
const char* kNoDoubles = "avg=0 buyAmt=0 sellAmt=0 bodAmt=0";

// ---- the working-order summary ----

TEST(WorkingOrderSummary, CombinesFilledBuysAndWorkingSells) {
    // Both A rows get the full totals of the contract: 3 + 2 = 5 pending and 6 bought. Only the
    // net differs, so available is 10 - 5 = 5 for the first and -2 - 5 = -7 for the second.
    const KxPositionRows positions = Positions({{"A", "10", "100"}, {"Z", "5", "1"}, {"A", "-2", "0"}});
    const KxOrderRows orders = Orders({
        Order("A", "1", "2", "4", "1"),  // working sell: 3 pending
        Order("A", "0", "4", "9", "6"),  // buy: 6 filled, whatever its status
        Order("A", "1", "3", "8", "0"),  // finished sell: nothing
        Order("A", "1", "1", "2", "0"),  // working sell: 2 pending
        Order("B", "0", "1", "7", "7"),  // other contract
        Order("A", "2", "1", "7", "7"),  // neither side
    });
    // The first item of a contract counts and the second is ignored, so both A rows show 4. The
    // fill summary differs here: it uses up one item per row.
    const KxBodRows bod = Bod({{"A", "4", "0"}, {"A", "9", "0"}});
    KxSummaryRows out;
    // The result is 1 although three rows are appended, so it must not be read as a row count.
    EXPECT_EQ(KxSummariseWorkingOrders(positions, orders, bod, out), 1);
    const std::vector<std::string> expected = {
        std::string("A net=10 buy=6 sell= bod=4 pend=5 avail=5 ") + kNoDoubles,
        std::string("Z net=5 buy=0 sell= bod=0 pend=0 avail=5 ") + kNoDoubles,
        std::string("A net=-2 buy=6 sell= bod=4 pend=5 avail=-7 ") + kNoDoubles,  // a listed-twice contract
    };
    EXPECT_EQ(ShowAll(out), expected);
}

// The sell of 4 with 1 filled leaves 3 pending, so 10 - 3 = 7 stays available. The host's row must
// remain first and untouched, because the summary adds to the list it is given and does not clear
// it.
TEST(WorkingOrderSummary, WorkedExampleAndAppendAfterHostRows) {
    KxSummaryRows out;
    CombinationPosition hostRow;
    hostRow.contract = "kept";
    out.Add(hostRow);
    const KxOrderRows orders = Orders({Order("A", "1", "2", "4", "1"), Order("A", "0", "2", "6", "6")});
    EXPECT_EQ(KxSummariseWorkingOrders(Positions({{"A", "10", "0"}}), orders, Bod({}), out), 1);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].contract, "kept");
    EXPECT_EQ(out[1].netQuantity, "10");
    EXPECT_EQ(out[1].buyQuantity, "6");
    EXPECT_EQ(out[1].pendingSellQuantity, "3");
    EXPECT_EQ(out[1].availableQuantity, "7");
}

// Rows come from positions alone: an order without a position gives none, and the result is then
// 0.
TEST(WorkingOrderSummary, NoPositionAppendsNothing) {
    KxSummaryRows out;
    EXPECT_EQ(KxSummariseWorkingOrders(Positions({}), Orders({Order("A", "0", "1", "1", "1")}), Bod({}), out), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

// Sums past the range of an int are written whole rather than wrapped.
TEST(WorkingOrderSummary, LargeSumsDoNotWrap) {
    // Each quantity still fits a 32-bit int, but their sum of 4000000000 is past its maximum of
    // 2147483647, so the sum needs a wider type than the parsed values.
    const KxOrderRows orders =
        Orders({Order("A", "0", "4", "2000000000", "2000000000"), Order("A", "0", "4", "2000000000", "2000000000")});
    KxSummaryRows out;
    KxSummariseWorkingOrders(Positions({{"A", "1", "0"}}), orders, Bod({}), out);
    EXPECT_EQ(out[0].buyQuantity, "4000000000");
}

// ---- the fill summary ----

struct FillCase {
    // Also becomes the suffix of the generated test's name, so it must be unique in the list and
    // hold only characters GoogleTest accepts there.
    const char* name;
    KxTradeRows fills;
    KxBodRows bod;
    KxPositionRows positions;
    // With 0, rows whose net is zero are left out, and an empty position list gives no rows at
    // all, whatever the fills are.
    int includeZero;
    // The expected rows in output order: contracts by first fill, then the positions that had no
    // fill row to join.
    std::vector<std::string> rows;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// a dump of the struct's bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillSummary : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillSummary, GivesTheHandComputedRows) {
    const FillCase& c = GetParam();
    KxSummaryRows out;
    // The result is 1 in each case, also in those where no row is appended.
    EXPECT_EQ(KxSummariseFills(c.fills, c.bod, c.positions, c.includeZero, out), 1);
    EXPECT_EQ(ShowAll(out), c.rows);
}

// The fill summary sets neither the pending nor the available quantity, so both print as empty
// text.
const char* kBPending = " pend= avail= ";

// Averages are cost over net. B buys 5 at 10 and sells 2 at 12, so (50 - 24) / 3 = 8.66667. With
// 10 held from the start at 5 and 10 bought at 6, it is (50 + 60) / 20 = 5.5. In the item-by-item
// case the first A row takes 3 at 2 and one fill at 1, giving 7 / 9 = 0.777778, and the second
// takes 5 at 4, giving 20 / 8 = 2.5; the third A item, of 100, goes unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillSummary,
    ::testing::Values(
        FillCase{"FillsWithoutPosition",
                 Fills({Fill("B", "0", "5", "10.0"), Fill("B", "1", "2", "12.0")}),
                 Bod({}),
                 Positions({{"X", "1", "7"}}),
                 0,
                 {std::string("B net=3 buy=5 sell=2 bod=0") + kBPending + "avg=8.66667 buyAmt=50 sellAmt=24 bodAmt=0",
                  std::string("X net=1 buy=0 sell=0 bod=0") + kBPending + "avg=7 buyAmt=0 sellAmt=0 bodAmt=0"}},
        FillCase{
            "NoPositionNothingUnlessIncludeZero", Fills({Fill("B", "0", "5", "10.0")}), Bod({}), Positions({}), 0, {}},
        FillCase{"NoPositionWithIncludeZeroSummarisesFills",
                 Fills({Fill("B", "0", "5", "10.0"), Fill("C", "0", "1", "1"), Fill("C", "1", "1", "3")}),
                 Bod({}),
                 Positions({}),
                 1,
                 {std::string("B net=5 buy=5 sell=0 bod=0") + kBPending + "avg=10 buyAmt=50 sellAmt=0 bodAmt=0",
                  std::string("C net=0 buy=1 sell=1 bod=0") + kBPending + "avg=0 buyAmt=1 sellAmt=3 bodAmt=0"}},
        FillCase{"ZeroPositionLeftOut", Fills({}), Bod({}), Positions({{"C", "0", "0"}}), 0, {}},
        FillCase{"ZeroPositionKeptWithIncludeZero",
                 Fills({}),
                 Bod({}),
                 Positions({{"C", "0", "0"}}),
                 1,
                 {std::string("C net=0 buy=0 sell=0 bod=0") + kBPending + "avg=0 buyAmt=0 sellAmt=0 bodAmt=0"}},
        FillCase{"PositionPriceWins",
                 Fills({Fill("A", "0", "4", "10")}),
                 Bod({}),
                 Positions({{"A", "4", "12.5"}}),
                 0,
                 {std::string("A net=4 buy=4 sell=0 bod=0") + kBPending + "avg=12.5 buyAmt=40 sellAmt=0 bodAmt=0"}},
        FillCase{"AverageOverBodAndFills",
                 Fills({Fill("A", "0", "10", "6")}),
                 Bod({{"A", "10", "5"}}),
                 Positions({{"A", "20", "0"}}),
                 0,
                 {std::string("A net=20 buy=10 sell=0 bod=10") + kBPending + "avg=5.5 buyAmt=60 sellAmt=0 bodAmt=50"}},
        FillCase{"BodWithoutPriceKeepsAverageZero",
                 Fills({Fill("A", "0", "10", "6")}),
                 Bod({{"A", "10", "0"}}),
                 Positions({{"A", "20", "0"}}),
                 0,
                 {std::string("A net=20 buy=10 sell=0 bod=10") + kBPending + "avg=0 buyAmt=60 sellAmt=0 bodAmt=0"}},
        FillCase{"TinyPriceCountsAsZero",
                 Fills({Fill("A", "0", "2", "3")}),
                 Bod({}),
                 Positions({{"A", "2", "0.000000009"}}),
                 0,
                 {std::string("A net=2 buy=2 sell=0 bod=0") + kBPending + "avg=3 buyAmt=6 sellAmt=0 bodAmt=0"}},
        FillCase{"NearZeroEdgeCountsAsPrice",
                 Fills({Fill("A", "0", "2", "3")}),
                 Bod({}),
                 Positions({{"A", "2", "0.0000000099999999392252903"}}),
                 0,
                 {std::string("A net=2 buy=2 sell=0 bod=0") + kBPending + "avg=1e-08 buyAmt=6 sellAmt=0 bodAmt=0"}},
        // Each beginning-of-day item serves one row: the second A row (the
        // contract listed twice in positions) takes the second item.
        FillCase{"BodConsumedItemByItem",
                 Fills({Fill("A", "0", "1", "1")}),
                 Bod({{"A", "3", "2"}, {"B", "7", "1"}, {"A", "5", "4"}, {"A", "100", "1"}}),
                 Positions({{"A", "9", "0"}, {"A", "8", "0"}, {"B", "7", "0"}, {"Q", "1", "0"}}),
                 0,
                 {std::string("A net=9 buy=1 sell=0 bod=3") + kBPending + "avg=0.777778 buyAmt=1 sellAmt=0 bodAmt=6",
                  std::string("A net=8 buy=0 sell=0 bod=5") + kBPending + "avg=2.5 buyAmt=0 sellAmt=0 bodAmt=20",
                  std::string("B net=7 buy=0 sell=0 bod=7") + kBPending + "avg=1 buyAmt=0 sellAmt=0 bodAmt=7",
                  std::string("Q net=1 buy=0 sell=0 bod=0") + kBPending + "avg=0 buyAmt=0 sellAmt=0 bodAmt=0"}},
        FillCase{"FillOrderThenPositionOrder",
                 Fills({Fill("F2", "0", "1", "1"), Fill("F1", "3", "1", "1"), Fill("F2", "1", "1", "1"),
                        Fill("F3", "0", "2", "1")}),
                 Bod({}),
                 Positions({{"P1", "1", "1"}, {"F1", "4", "2"}, {"P0", "1", "1"}}),
                 1,
                 {std::string("F2 net=0 buy=1 sell=1 bod=0") + kBPending + "avg=0 buyAmt=1 sellAmt=1 bodAmt=0",
                  std::string("F1 net=4 buy=0 sell=0 bod=0") + kBPending + "avg=2 buyAmt=0 sellAmt=0 bodAmt=0",
                  std::string("F3 net=2 buy=2 sell=0 bod=0") + kBPending + "avg=1 buyAmt=2 sellAmt=0 bodAmt=0",
                  std::string("P1 net=1 buy=0 sell=0 bod=0") + kBPending + "avg=1 buyAmt=0 sellAmt=0 bodAmt=0",
                  std::string("P0 net=1 buy=0 sell=0 bod=0") + kBPending + "avg=1 buyAmt=0 sellAmt=0 bodAmt=0"}},
        FillCase{"QuantitiesBeyondAnInt",
                 Fills({Fill("A", "0", "2000000000", "1"), Fill("A", "0", "2000000000", "1")}),
                 Bod({}),
                 Positions({{"X", "1", "1"}}),
                 0,
                 {std::string("A net=4000000000 buy=4000000000 sell=0 bod=0") + kBPending +
                      "avg=1 buyAmt=4e+09 sellAmt=0 bodAmt=0",
                  std::string("X net=1 buy=0 sell=0 bod=0") + kBPending + "avg=1 buyAmt=0 sellAmt=0 bodAmt=0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// As with the working orders, rows already in the list stay in front and new ones follow them.
TEST(FillSummaryAppend, AppendsAfterHostRows) {
    KxSummaryRows out;
    CombinationPosition hostRow;
    hostRow.contract = "kept";
    out.Add(hostRow);
    KxSummariseFills(Fills({}), Bod({}), Positions({{"A", "1", "1"}}), 0, out);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].contract, "kept");
    EXPECT_EQ(out[1].contract, "A");
}

// ---- both summaries against the step-by-step computation, on random books ----

// The working-order summary the plain way: every order scanned for every position.
std::vector<std::string> ReferenceWorkingOrders(const KxPositionRows& positions, const KxOrderRows& orders,
                                                const KxBodRows& bod) {
    std::vector<std::string> rows;
    for (const positionItem& position : positions) {
        long long bought = 0, pending = 0, start = 0;
        // atoi gives an int; the sums around it are long long so that adding many of them does not
        // overflow.
        const long long quantity = std::atoi(position.quantity);
        for (const orderItem& order : orders) {
            if (order.contract != position.contract) continue;
            // Buys count by their filled part under any status, whereas a sell counts by its
            // unfilled part and only under status "1" or "2". That part is not clamped: a sell of
            // 2 with 4 filled gives -2 and so raises the available quantity.
            if (order.side == "0") bought += std::atoi(order.filledQuantity);
            if (order.side == "1" && (order.status == "1" || order.status == "2"))
                pending += std::atoi(order.quantity) - std::atoi(order.filledQuantity);
        }
        for (const bodPositionItem& item : bod) {
            if (item.contract == position.contract) {
                start = std::atoi(item.quantity);
                // Stopping here keeps the first matching item; without the break the last one
                // would win.
                break;
            }
        }
        rows.push_back(position.contract.ToStdString() + " " + std::to_string(quantity) + " " + std::to_string(bought) +
                       " " + std::to_string(start) + " " + std::to_string(pending) + " " +
                       std::to_string(quantity - pending));
    }
    return rows;
}

// Must list the same six values in the same order as the reference above: contract, net, bought,
// beginning of day, pending, available. The sell quantity and the doubles are not compared on
// random books.
std::vector<std::string> Brief(const KxSummaryRows& out) {
    std::vector<std::string> rows;
    for (const CombinationPosition& row : out)
        rows.push_back(row.contract.ToStdString() + " " + row.netQuantity.ToStdString() + " " +
                       row.buyQuantity.ToStdString() + " " + row.bodQuantity.ToStdString() + " " +
                       row.pendingSellQuantity.ToStdString() + " " + row.availableQuantity.ToStdString());
    return rows;
}

// The fill summary the plain way: beginning-of-day items removed from a
// private copy as they are used.
struct Totals {
    std::string contract;
    // The net is filled in last, from the position where there is one and otherwise from the other
    // three quantities.
    long long net = 0, buy = 0, sell = 0, start = 0;
    double average = 0, buyAmount = 0, sellAmount = 0, startAmount = 0;
};

// The float 1e-8f widened to double is slightly below 1e-8, about 9.9999999392e-9. A price of
// 0.000000009 therefore counts as zero, while the limit itself counts as a price because the
// comparison includes it. Negative prices count by their size.
bool NonZero(double x) { return x >= static_cast<double>(1e-8f) || x <= -static_cast<double>(1e-8f); }

std::vector<std::string> ReferenceFills(const KxTradeRows& fills, KxBodRows bod, const KxPositionRows& positions,
                                        int includeZero) {
    std::vector<std::string> shown;
    // Fills alone give no rows unless zero rows are asked for, so this check must come before they
    // are read.
    if (positions.IsEmpty() && includeZero == 0) return shown;
    std::vector<Totals> rows;
    // Maps a contract to its fill row until a position claims it. Whatever is left after the
    // position loop had fills but no position.
    std::map<std::string, size_t> index;
    // Gives a new row the first remaining beginning-of-day item of its contract. It must run once
    // per row, when the row is created, since every call that finds an item uses it up.
    auto attach = [&](Totals& t) {
        for (int i = 0; i < bod.GetSize(); ++i) {
            if (bod[i].contract.ToStdString() == t.contract) {
                t.start = std::atoi(bod[i].quantity);
                t.startAmount = std::atof(bod[i].price) * static_cast<int>(t.start);
                // Removing shifts the later items down by one, which does no harm because the
                // search ends here.
                bod.RemoveAt(i);
                return;
            }
        }
    };
    for (const tradeItem& fill : fills) {
        const std::string contract = fill.contract.ToStdString();
        if (!index.count(contract)) {
            rows.push_back(Totals{contract});
            attach(rows.back());
            index[contract] = rows.size() - 1;
        }
        // Taken after the push_back above, which may move the rows and would leave an earlier
        // reference dangling.
        Totals& t = rows[index[contract]];
        const int q = std::atoi(fill.quantity);
        const double p = std::atof(fill.price);
        // A fill on neither side adds nothing, yet it has already created its row. That is why F1,
        // with side "3", holds second place in the fill-order case with buy=0 and sell=0.
        if (fill.side == "0") t.buy += q, t.buyAmount += q * p;
        if (fill.side == "1") t.sell += q, t.sellAmount += q * p;
    }
    for (const positionItem& position : positions) {
        const std::string contract = position.contract.ToStdString();
        size_t at;
        if (index.count(contract)) {
            at = index[contract];
            // A fill row serves one position. Dropping the entry makes a second position of the
            // same contract start a row of its own, with the next beginning-of-day item and no
            // fills.
            index.erase(contract);
        } else {
            rows.push_back(Totals{contract});
            attach(rows.back());
            at = rows.size() - 1;
        }
        Totals& t = rows[at];
        const int q = std::atoi(position.quantity);
        const double p = std::atof(position.price);
        t.net = q;
        // A position's own price wins. Otherwise the average is computed, but not when a starting
        // quantity has no amount: 10 held at price 0 plus 10 bought at 6 would give 60 / 20 = 3,
        // which ignores the cost of the first 10, so it stays 0. The test on q avoids dividing by
        // zero.
        if (NonZero(p))
            t.average = p;
        else if ((t.start == 0 || NonZero(t.startAmount)) && q != 0)
            t.average = (t.startAmount + t.buyAmount - t.sellAmount) / q;
    }
    // Contracts left without a position get their net from the fills: 5 bought, 2 sold and 0 at
    // the start make 3. The map's sorted order does not matter, as the rows are changed in place.
    for (const auto& [contract, at] : index) {
        Totals& t = rows[at];
        t.net = t.buy - t.sell + t.start;
        if (!NonZero(t.average) && (t.start == 0 || NonZero(t.startAmount)) && t.net != 0)
            t.average = (t.startAmount + t.buyAmount - t.sellAmount) / static_cast<double>(t.net);
    }
    for (const Totals& t : rows) {
        // Zero rows are dropped only now, since the net is not known earlier and the indexes into
        // rows had to stay valid.
        if (t.net == 0 && includeZero == 0) continue;
        // Pending and available stay unset, matching what the summary itself leaves empty.
        CombinationPosition row;
        row.contract = CString(t.contract);
        row.netQuantity = CString(std::to_string(t.net));
        row.buyQuantity = CString(std::to_string(t.buy));
        row.sellQuantity = CString(std::to_string(t.sell));
        row.bodQuantity = CString(std::to_string(t.start));
        row.averagePrice = t.average;
        row.buyAmount = t.buyAmount;
        row.sellAmount = t.sellAmount;
        row.bodAmount = t.startAmount;
        shown.push_back(Show(row));
    }
    return shown;
}

TEST(PositionSummaries, MatchTheStepByStepComputationOnRandomBooks) {
    std::mt19937 random(7);
    // Gives 0 to n - 1, so a loop that starts from pick can run zero times and empty lists are
    // covered too.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Few contracts against many rows, so repeated positions, repeated items and fills with no
    // position turn up often.
    const char* contracts[] = {"A", "B", "C", "D", "E", "F", "G"};
    // atof reads "abc" as 0, which then counts as having no price, while "-2" counts as a real
    // one.
    const char* prices[] = {"0", "1.5", "100", "-2", "0.25", "abc"};
    for (int round = 0; round < 60; ++round) {
        KxPositionRows positions;
        KxOrderRows orders;
        KxBodRows bod;
        KxTradeRows fills;
        for (int i = pick(8); i > 0; --i) {
            positionItem item{contracts[pick(7)], CString(std::to_string(pick(21) - 10)), prices[pick(6)]};
            positions.Add(item);
        }
        for (int i = pick(60); i > 0; --i) {
            // Covers a side that is neither buy nor sell, and fills larger than the order. C++
            // leaves the evaluation order of these arguments open, so the same seed may build
            // other books under another compiler; both computations still see the same one.
            orderItem item = Order(contracts[pick(7)], std::to_string(pick(3)).c_str(), std::to_string(pick(4)).c_str(),
                                   std::to_string(pick(10)).c_str(), std::to_string(pick(5)).c_str());
            orders.Add(item);
        }
        for (int i = pick(8); i > 0; --i) {
            bodPositionItem item{contracts[pick(7)], CString(std::to_string(pick(9) - 4)), prices[pick(6)]};
            bod.Add(item);
        }
        for (int i = pick(40); i > 0; --i) {
            tradeItem item = Fill(contracts[pick(7)], std::to_string(pick(3)).c_str(), std::to_string(pick(10)).c_str(),
                                  prices[pick(6)]);
            fills.Add(item);
        }
        // A fresh list each round, because the summaries append.
        KxSummaryRows working;
        KxSummariseWorkingOrders(positions, orders, bod, working);
        EXPECT_EQ(Brief(working), ReferenceWorkingOrders(positions, orders, bod)) << "round " << round;
        for (int includeZero = 0; includeZero < 2; ++includeZero) {
            KxSummaryRows out;
            KxSummariseFills(fills, bod, positions, includeZero, out);
            // The reference uses up items from its own copy of bod, so the second pass starts from
            // the same ones.
            EXPECT_EQ(ShowAll(out), ReferenceFills(fills, bod, positions, includeZero)) << "round " << round;
        }
    }
}

}  // namespace
