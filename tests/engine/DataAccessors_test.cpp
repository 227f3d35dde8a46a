/*
 * Tests the read accessors of CKestrix by planting data straight into the engine's store and
 * reading it back through the public calls. The five list families share one set of typed tests,
 * each described by a small struct that maps it to its record, its stored rows and its accessor
 * pair. List reads replace the host's rows, except that an empty store leaves them alone, while
 * map reads merge into what the host already has. The remaining tests cover the order filters, the
 * session, the error order, the account and the commission.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"

namespace {

using namespace USER_QX_DATA;

// The five list families, each with its accessor pair.
struct PositionFamily {
    using Family = position;
    static Family& Of(CDataStore& d) { return d.position; }
    // Rows live in CStoreRows, apart from the record that carries the id, so a test fills both;
    // auto& lets the stored container differ in type from the host's.
    static auto& Rows(CStoreRows& r) { return r.positionRows; }
    static int Get(CKestrix& k, Family& out) { return k.GetPosition(out); }
    static int Id(CKestrix& k) { return k.GetPositionID(); }
};
struct OrderFamily {
    using Family = order;
    static Family& Of(CDataStore& d) { return d.order; }
    static auto& Rows(CStoreRows& r) { return r.orderRows; }  // the book keeps its rows shared with snapshots
    static int Get(CKestrix& k, Family& out) { return k.GetOrder(out); }
    static int Id(CKestrix& k) { return k.GetOrderID(); }
};
struct TradeFamily {
    using Family = tradeQuery;
    static Family& Of(CDataStore& d) { return d.tradeQuery; }
    static auto& Rows(CStoreRows& r) { return r.tradeRows; }
    static int Get(CKestrix& k, Family& out) { return k.GetTrade(out); }
    static int Id(CKestrix& k) { return k.GetTradeID(); }
};
struct BodFamily {
    using Family = bodPosition;
    static Family& Of(CDataStore& d) { return d.bodPosition; }
    static auto& Rows(CStoreRows& r) { return r.bodRows; }
    static int Get(CKestrix& k, Family& out) { return k.GetBODPosition(out); }
    static int Id(CKestrix& k) { return k.GetBODPositionID(); }
};
struct HistoryFamily {
    using Family = orderHistory;
    static Family& Of(CDataStore& d) { return d.orderHistory; }
    static auto& Rows(CStoreRows& r) { return r.historyRows; }
    static int Get(CKestrix& k, Family& out) { return k.GetHistoryOrder(out); }
    static int Id(CKestrix& k) { return k.GetHistoryOrderID(); }
};

template <class Rows>
void AddRows(Rows& rows, std::initializer_list<const char*> contracts) {
    for (const char* contract : contracts) {
        // The row type is taken from rows[0] inside decltype, which is never evaluated, so this
        // also works on an empty container.
        typename std::decay_t<decltype(rows[0])> item;
        item.contract = contract;
        rows.Add(item);
    }
}

// Keeps the row order, so comparing the result checks the sequence as well as the content.
template <class Rows>
std::vector<std::string> Contracts(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& item : rows) out.push_back(item.contract.ToStdString());
    return out;
}

class AccessorTest : public ::testing::Test {
protected:
    CKestrix engine;
    // These references are initialised from engine, so engine must stay declared before them.
    CDataStore& data = CKestrixInternals::Data(engine);
    CStoreRows& rows = CKestrixInternals::Rows(engine);
};

template <class T>
class ListFamilyTest : public AccessorTest {};
using Families = ::testing::Types<PositionFamily, OrderFamily, TradeFamily, BodFamily, HistoryFamily>;
// Each TYPED_TEST below runs once per family. The fixture is a dependent base there, so its
// members need this-> in front.
TYPED_TEST_SUITE(ListFamilyTest, Families);

TYPED_TEST(ListFamilyTest, EmptyFamilyReportsIdZeroAndLeavesTheHostRows) {
    typename TypeParam::Family out;
    AddRows(out.rows, {"HOST"});
    // Starts at 9 so that the expected 0 shows the call writes the id even when it leaves the rows
    // alone.
    out.id = 9;
    EXPECT_EQ(TypeParam::Get(this->engine, out), 0);
    EXPECT_EQ(out.id, 0);
    EXPECT_EQ(Contracts(out.rows), std::vector<std::string>{"HOST"});
    EXPECT_EQ(TypeParam::Id(this->engine), 0);
}

TYPED_TEST(ListFamilyTest, CopiesExactlyTheStoreRowsAndCounterAsASnapshot) {
    auto& family = TypeParam::Of(this->data);
    AddRows(TypeParam::Rows(this->rows), {"A", "B"});
    family.id = 5;
    typename TypeParam::Family out;
    // Three host rows against two in the store: a copy that did not shrink the array would leave
    // "Z" behind.
    AddRows(out.rows, {"X", "Y", "Z"});
    EXPECT_EQ(TypeParam::Get(this->engine, out), 1);
    EXPECT_EQ(Contracts(out.rows), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(out.id, 5);
    EXPECT_EQ(TypeParam::Id(this->engine), 5);

    // Writes to the host's copy only; the store must still say "A", and the second read must still
    // find both rows.
    out.rows[0].contract = "CHANGED";
    EXPECT_EQ(TypeParam::Rows(this->rows)[0].contract, "A");
    typename TypeParam::Family again;
    TypeParam::Get(this->engine, again);
    EXPECT_EQ(again.rows.GetSize(), 2) << "reading removed rows";
}

class OrderFilterTest : public AccessorTest {
protected:
    void SetUp() override {
        for (const char* status : {"1", "2", "3", "1", "9"}) {
            orderItem item;
            item.status = status;
            // The number is built from the status, so the book reads N1, N2, N3, N1, N9 and a
            // filter result shows which statuses passed.
            item.orderNo = CString("N") + status;
            rows.orderRows.Add(item);
        }
        data.order.id = 12;
        // This row has no order number, so if a filter failed to replace the host rows an empty
        // entry would turn up in Numbers.
        AddRows(out.rows, {"HOST"});
    }
    static std::vector<std::string> Numbers(const order& o) {
        std::vector<std::string> numbers;
        for (const orderItem& item : o.rows) numbers.push_back(item.orderNo.ToStdString());
        return numbers;
    }
    order out;
};

TEST_F(OrderFilterTest, ModifyKeepsWorkingOrdersInStoreOrder) {
    EXPECT_EQ(engine.GetModifyOrder(out), 1);
    // Statuses 1 and 2 pass, 3 and 9 do not. The id is the book's 12, not the number of rows
    // returned.
    EXPECT_EQ(Numbers(out), (std::vector<std::string>{"N1", "N2", "N1"}));
    EXPECT_EQ(out.id, 12);
}

TEST_F(OrderFilterTest, FinishKeepsEverythingButStatusOne) {
    EXPECT_EQ(engine.GetFinishOrder(out), 1);
    // The N2 row is in this result and in the GetModifyOrder one, so the two filters overlap and
    // their rows must not be added up as the whole book.
    EXPECT_EQ(Numbers(out), (std::vector<std::string>{"N2", "N3", "N9"}));
    EXPECT_EQ(out.id, 12);
}

TEST_F(AccessorTest, OrderFiltersOnAnEmptyBookLeaveTheHostRows) {
    // Runs both filters through member pointers against a book without rows: the result and the id
    // are 0, and the host row stays.
    for (auto get : {&CKestrix::GetModifyOrder, &CKestrix::GetFinishOrder}) {
        order out;
        AddRows(out.rows, {"HOST"});
        out.id = 4;
        EXPECT_EQ((engine.*get)(out), 0);
        EXPECT_EQ(out.id, 0);
        EXPECT_EQ(out.rows.GetSize(), 1);
    }
}

// CMapStringToString promises no iteration order, so the pairs go into a sorted std::map before
// comparing. GetNextAssoc moves pos on and sets it to null after the last pair.
std::map<std::string, std::string> Pairs(const CMapStringToString& map) {
    std::map<std::string, std::string> pairs;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        map.GetNextAssoc(pos, key, value);
        pairs[key.ToStdString()] = value.ToStdString();
    }
    return pairs;
}

TEST_F(AccessorTest, SessionCopiesItsFieldsAndMergesOrderTypesIntoTheHostMap) {
    data.session.sessionId = "S1";
    data.session.userId = "U1";
    data.session.tag191 = "T";
    data.session.channel = "InternetTrade";
    data.session.id = 32005;
    data.session.orderTypes.SetAt("OEFOK", "OEFOK");
    data.session.orderTypes.SetAt("OEAO", "OEAO");
    session out;
    // OEAO is on both sides, so the store's value must win over "old"; HostOnly is unknown to the
    // store and must survive. A host that reuses its map therefore keeps entries the store does
    // not have.
    out.orderTypes.SetAt("OEAO", "old");
    out.orderTypes.SetAt("HostOnly", "kept");
    EXPECT_EQ(engine.GetSession(out), 1);
    EXPECT_EQ(out.sessionId, "S1");
    EXPECT_EQ(out.userId, "U1");
    EXPECT_EQ(out.tag191, "T");
    EXPECT_EQ(out.channel, "InternetTrade");
    EXPECT_EQ(out.id, 32005);
    EXPECT_EQ(Pairs(out.orderTypes),
              (std::map<std::string, std::string>{{"HostOnly", "kept"}, {"OEAO", "OEAO"}, {"OEFOK", "OEFOK"}}));
}

TEST_F(AccessorTest, RatioMergesIntoTheHostMap) {
    data.ratioMap.SetAt("HSI", "0.15");
    data.ratioMap.SetAt("MHI", "0.10");
    CMapStringToString out;
    out.SetAt("HSI", "stale");
    out.SetAt("HostOnly", "kept");
    EXPECT_EQ(engine.GetRatio(out), 1);
    EXPECT_EQ(Pairs(out), (std::map<std::string, std::string>{{"HSI", "0.15"}, {"HostOnly", "kept"}, {"MHI", "0.10"}}));
    // The merge goes one way: the store keeps its 2 entries and does not pick up HostOnly.
    EXPECT_EQ(data.ratioMap.GetCount(), 2);
}

TEST_F(AccessorTest, CleanErrorOrderEmptiesTheRecordKeepsItsCounterAndTheOperatingOrder) {
    data.errorder.id = 3;
    data.errorder.current.contract = "HSI";
    data.errorder.current.tag490 = "x";
    engine.SetOperatingOrdId("77");
    errorder out;
    // Given one element beforehand to show that GetErrorOrder fills current and leaves the host's
    // list as it was.
    out.list.SetSize(1);
    EXPECT_EQ(engine.GetErrorOrder(out), 1);
    EXPECT_EQ(out.current.contract, "HSI");
    EXPECT_EQ(out.current.tag490, "x");
    EXPECT_EQ(out.list.GetSize(), 1);

    engine.CleanErrorOrder();
    // Still returns 1 for the emptied record, so the return value does not tell a host whether an
    // order was rejected; the blank fields do, while the id stays at 3.
    EXPECT_EQ(engine.GetErrorOrder(out), 1);
    EXPECT_EQ(out.id, 3);
    EXPECT_EQ(out.current.contract, "");
    EXPECT_EQ(out.current.tag490, "");
    EXPECT_EQ(engine.GetOperatingOrdId(), "");
}

TEST_F(AccessorTest, AccountSummaryCurrenciesAndFiguresAreCopied) {
    data.accountInfo.tradingLimit = "100";
    data.accountInfo.balance = "200";
    data.accountInfo.webTradingLimit = "300";
    data.accountInfo.tag607 = "607";
    data.accountInfo.id = 6;
    CQX_Currency hkd;
    hkd.currency = "HKD";
    hkd.balance = "1";
    // Currency rows are kept beside the summary in CStoreRows and are read by the GetAccount
    // overload that takes an array.
    rows.currencies.Add(hkd);

    accountInfo out;
    EXPECT_EQ(engine.GetAccount(out), 1);
    EXPECT_EQ(out.tradingLimit, "100");
    EXPECT_EQ(out.balance, "200");
    EXPECT_EQ(out.webTradingLimit, "300");
    EXPECT_EQ(out.tag607, "607");
    EXPECT_EQ(out.id, 6);
    EXPECT_EQ(engine.GetAccountID(), 6);
    EXPECT_EQ(engine.GetAccountbalance(), "200");
    EXPECT_EQ(engine.GetAccountTradingLimit(), "100");
    EXPECT_EQ(engine.GetWebTradingLimit(), "300");

    CArray<CQX_Currency, CQX_Currency&> currencies;
    currencies.Add(hkd);
    // Two host entries against one in the store, so a size of 1 afterwards shows the array is
    // replaced, not appended to.
    currencies.Add(hkd);
    EXPECT_EQ(engine.GetAccount(currencies), 1);
    ASSERT_EQ(currencies.GetSize(), 1);
    EXPECT_EQ(currencies[0].currency, "HKD");
}

TEST_F(AccessorTest, CommissionAndHistoryFlag) {
    data.commission.id = 2;
    data.commission.contract = "HSI";
    data.commission.tag406 = "6";
    commission out;
    EXPECT_EQ(engine.GetCommission(out), 1);
    EXPECT_EQ(out.id, 2);
    EXPECT_EQ(out.contract, "HSI");
    EXPECT_EQ(out.tag406, "6");

    engine.SetHistoryOrderFlag(1);
    EXPECT_EQ(engine.GetHistoryOrderFlag(), 1);
    // Set back to 0 after 1, so at least one of the two readings differs from whatever the flag
    // started as.
    engine.SetHistoryOrderFlag(0);
    EXPECT_EQ(engine.GetHistoryOrderFlag(), 0);
}

}  // namespace
