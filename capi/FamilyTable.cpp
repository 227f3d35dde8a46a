/*
 * Copies the engine's records, one family at a time, into snapshots of text cells. A caller finds
 * a family's row with KxCFindFamily and hands it to KxCCopyFamily, which writes the column names
 * and runs the row's copy function; that fetches from CKestrix and appends the cells. Where a
 * family has a Column array, the same array yields the published names and types and the cells, so
 * they cannot disagree. Cells carry no row marks, so a copy function must add exactly one per
 * column, in column order.
 */
#include "capi/FamilyTable.h"

#include <array>
#include <charconv>
#include <iterator>
#include <type_traits>

#include "requests/RequestTemplates.h"

// Each copy goes through the engine's own Get... call, so it is taken under
// the same lock as any host's; the text cells share the store's buffers.

namespace {

using namespace USER_QX_DATA;

// Ties what the host is told of a column to the function that reads it. info does not depend on
// Row, which lets the columns of different row types end up in one family table.
template <class Row>
struct Column {
    KxCColumn info;
    CString (*get)(const Row& row);
};

// What a member's cells hold: text as it came, a computed double, or a count.
template <class Value>
constexpr int kColumnType = std::is_floating_point_v<Value> ? KX_COLUMN_NUMBER
                            : std::is_integral_v<Value>     ? KX_COLUMN_COUNT
                                                            : KX_COLUMN_TEXT;

// The member's type picks the overload. A long or unsigned int member would fit several of them
// equally well and not compile, so such a type needs an overload of its own.
CString AsText(const CString& value) { return value; }
CString AsText(unsigned long long value) { return CString(std::string_view(std::to_string(value))); }
CString AsText(int value) { return CString(std::string_view(std::to_string(value))); }
// The shortest text that reads back as the same double.
CString AsText(double value) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // 32 always suffice and the error code is not looked at. to_chars writes no terminating zero,
    // hence the explicit length. It picks the shorter notation: 0.5 gives 0.5, but 100000.0 gives
    // 1e+05.
    char digits[32];
    const auto done = std::to_chars(digits, digits + sizeof digits, value);
    return CString(digits, static_cast<int>(done.ptr - digits));
}

// The member is part of the template, so each instance is a plain function that fits Column's get
// pointer. Cell<&orderItem::price> takes an orderItem and returns its price as text.
template <auto Member>
CString Cell(const typename KxMemberTraits<decltype(Member)>::Class& row) {
    return AsText(row.*Member);
}

// Row type, column type and getter all follow from the member pointer; the name alone is written
// by hand, and nothing checks it against the member.
template <auto Member>
constexpr Column<typename KxMemberTraits<decltype(Member)>::Class> Col(const char* name) {
    return {{name, kColumnType<typename KxMemberTraits<decltype(Member)>::Value>}, &Cell<Member>};
}

// The names and types of a row's columns, for the family table.
template <class Row, size_t N>
constexpr std::array<KxCColumn, N> Described(const Column<Row> (&columns)[N]) {
    std::array<KxCColumn, N> described{};
    for (size_t i = 0; i < N; ++i) described[i] = columns[i].info;
    return described;
}

// One array with static storage per column list. KxCFamily keeps a bare pointer into it, so it
// must outlive every use of the table; the six families built on kOrder share one.
template <const auto& Columns>
constexpr auto kDescribed = Described(Columns);

template <class Row, size_t N>
void AddRow(kx_snapshot& out, const Column<Row> (&columns)[N], const Row& row) {
    for (const Column<Row>& column : columns) out.cells.push_back(column.get(row));
}

// Three rows of kOrder's 20 columns reserve 60 cells. The reserve counts these rows alone, as the
// snapshot starts empty. With no rows no cell is added, and the snapshot still has its column
// names.
template <class Row, size_t N, class Rows>
void AddRows(kx_snapshot& out, const Column<Row> (&columns)[N], const Rows& rows) {
    out.cells.reserve(static_cast<size_t>(rows.GetSize()) * N);
    for (const Row& row : rows) AddRow(out, columns, row);
}

// The order of the entries is the order of the cells in a row and of the names in the snapshot.
// Moving or inserting one shifts the cells for a host that reads by position.
constexpr Column<orderItem> kOrder[] = {
    Col<&orderItem::orderNo>("order_no"),   Col<&orderItem::contract>("contract"),
    Col<&orderItem::side>("side"),          Col<&orderItem::quantity>("quantity"),
    Col<&orderItem::price>("price"),        Col<&orderItem::status>("status"),
    Col<&orderItem::tag33>("tag33"),        Col<&orderItem::filledQuantity>("filled_quantity"),
    Col<&orderItem::tag39>("tag39"),        Col<&orderItem::tag501>("tag501"),
    Col<&orderItem::tag25>("tag25"),        Col<&orderItem::condition>("condition"),
    Col<&orderItem::tag1118>("tag1118"),    Col<&orderItem::tag400>("tag400"),
    Col<&orderItem::tag23>("tag23"),        Col<&orderItem::tag122>("tag122"),
    Col<&orderItem::tag42>("tag42"),        Col<&orderItem::tag40>("tag40"),
    Col<&orderItem::tag41>("tag41"),        Col<&orderItem::tag490>("tag490"),
};

constexpr Column<positionItem> kPosition[] = {Col<&positionItem::contract>("contract"),
                                              Col<&positionItem::quantity>("quantity"),
                                              Col<&positionItem::price>("price")};

// The same names as kPosition, but a separate list: the member pointers belong to another row
// type, so one array cannot serve both.
constexpr Column<bodPositionItem> kBod[] = {Col<&bodPositionItem::contract>("contract"),
                                            Col<&bodPositionItem::quantity>("quantity"),
                                            Col<&bodPositionItem::price>("price")};

// Positions differ between families: cell 1 is the price here, the quantity in kPosition and the
// side in kRejected. Look a column up by name rather than reusing an index.
constexpr Column<tradeItem> kFill[] = {
    Col<&tradeItem::contract>("contract"), Col<&tradeItem::price>("price"),  Col<&tradeItem::quantity>("quantity"),
    Col<&tradeItem::tag5>("tag5"),         Col<&tradeItem::tag7>("tag7"),    Col<&tradeItem::tag8>("tag8"),
    Col<&tradeItem::account>("account"),   Col<&tradeItem::side>("side"),    Col<&tradeItem::tag13>("tag13"),
    Col<&tradeItem::tag33>("tag33"),
};

constexpr Column<historyItem> kHistory[] = {
    Col<&historyItem::contract>("contract"),     Col<&historyItem::quantity>("quantity"),
    Col<&historyItem::price>("price"),           Col<&historyItem::tag400>("tag400"),
    Col<&historyItem::status>("status"),         Col<&historyItem::orderNo>("order_no"),
    Col<&historyItem::side>("side"),             Col<&historyItem::tag33>("tag33"),
    Col<&historyItem::filledQuantity>("filled_quantity"), Col<&historyItem::tag134>("tag134"),
    Col<&historyItem::tag400Repeat>("tag400_repeat"),     Col<&historyItem::tag42>("tag42"),
    Col<&historyItem::spare>("spare"),
};

// Unlike kOrder and kHistory this has no order_no column, so a rejected row cannot be matched to
// an order by that name.
constexpr Column<errorderItem> kRejected[] = {
    Col<&errorderItem::contract>("contract"), Col<&errorderItem::side>("side"),
    Col<&errorderItem::quantity>("quantity"), Col<&errorderItem::price>("price"),
    Col<&errorderItem::status>("status"),     Col<&errorderItem::tag33>("tag33"),
    Col<&errorderItem::filledQuantity>("filled_quantity"), Col<&errorderItem::tag39>("tag39"),
    Col<&errorderItem::tag501>("tag501"),     Col<&errorderItem::tag25>("tag25"),
    Col<&errorderItem::tag464>("tag464"),     Col<&errorderItem::tag191>("tag191"),
    Col<&errorderItem::tag490>("tag490"),
};

constexpr Column<CQX_Currency> kCurrency[] = {
    Col<&CQX_Currency::currency>("currency"),          Col<&CQX_Currency::balance>("balance"),
    Col<&CQX_Currency::tradingLimit>("trading_limit"), Col<&CQX_Currency::webTradingLimit>("web_trading_limit"),
    Col<&CQX_Currency::tag185>("tag185"),              Col<&CQX_Currency::tag186>("tag186"),
    Col<&CQX_Currency::tag604>("tag604"),              Col<&CQX_Currency::tag606>("tag606"),
    Col<&CQX_Currency::tag607>("tag607"),              Col<&CQX_Currency::tag996>("tag996"),
};

// The last nine columns of kCurrency in the same order, without the currency in front: balance is
// cell 0 here and cell 1 there.
constexpr Column<accountInfo> kAccount[] = {
    Col<&accountInfo::balance>("balance"),     Col<&accountInfo::tradingLimit>("trading_limit"),
    Col<&accountInfo::webTradingLimit>("web_trading_limit"),
    Col<&accountInfo::tag185>("tag185"),       Col<&accountInfo::tag186>("tag186"),
    Col<&accountInfo::tag604>("tag604"),       Col<&accountInfo::tag606>("tag606"),
    Col<&accountInfo::tag607>("tag607"),       Col<&accountInfo::tag996>("tag996"),
};

// The session's order types are a map of any length and do not fit a fixed row, so they form a
// family of their own through OrderTypes.
constexpr Column<session> kSession[] = {Col<&session::sessionId>("session_id"), Col<&session::userId>("user_id"),
                                        Col<&session::tag191>("tag191"), Col<&session::channel>("channel")};

constexpr Column<commission> kCalculation[] = {
    Col<&commission::contract>("contract"), Col<&commission::side>("side"),     Col<&commission::quantity>("quantity"),
    Col<&commission::price>("price"),       Col<&commission::tag100>("tag100"), Col<&commission::tag402>("tag402"),
    Col<&commission::tag403>("tag403"),     Col<&commission::tag404>("tag404"), Col<&commission::tag405>("tag405"),
    Col<&commission::tag406>("tag406"),
};

// Serves both summary families; they differ only in the engine call that fills the rows.
constexpr Column<CombinationPosition> kSummary[] = {
    Col<&CombinationPosition::contract>("contract"),
    Col<&CombinationPosition::netQuantity>("net_quantity"),
    Col<&CombinationPosition::averagePrice>("average_price"),
    Col<&CombinationPosition::buyQuantity>("buy_quantity"),
    Col<&CombinationPosition::buyAmount>("buy_amount"),
    Col<&CombinationPosition::sellQuantity>("sell_quantity"),
    Col<&CombinationPosition::sellAmount>("sell_amount"),
    Col<&CombinationPosition::bodQuantity>("bod_quantity"),
    Col<&CombinationPosition::bodAmount>("bod_amount"),
    Col<&CombinationPosition::pendingSellQuantity>("pending_sell_quantity"),
    Col<&CombinationPosition::availableQuantity>("available_quantity"),
};

constexpr Column<positionUpdateItem> kPositionUpdate[] = {
    Col<&positionUpdateItem::account>("account"),
    Col<&positionUpdateItem::contract>("contract"),
    Col<&positionUpdateItem::netQuantity>("net_quantity"),
    Col<&positionUpdateItem::averagePrice>("average_price"),
    Col<&positionUpdateItem::fillPrice>("fill_price"),
    Col<&positionUpdateItem::fillNo>("fill_no"),
    Col<&positionUpdateItem::count>("count"),
};
constexpr Column<CKestrixLogState> kLogState[] = {
    Col<&CKestrixLogState::folder>("folder"),
    Col<&CKestrixLogState::encryptedPath>("encrypted_path"),
    Col<&CKestrixLogState::plainPath>("plain_path"),
    Col<&CKestrixLogState::lastFailure>("last_failure"),
    Col<&CKestrixLogState::lostRecords>("lost_records"),
};

// A map's pairs as rows of two columns.
void AddPairs(kx_snapshot& out, const CMapStringToString& map) {
    CString key;
    CString value;
    // GetNextAssoc moves pos on and leaves it null after the last pair. An empty map starts at
    // null and adds nothing. Pairs come in the map's own order; nothing sorts them here.
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        map.GetNextAssoc(pos, key, value);
        out.cells.push_back(key);
        out.cells.push_back(value);
    }
}

// Get is a template argument, so each use below is bound to one engine call and its family type at
// compile time. Its int result is not used: whatever the call left in family is what gets copied.
template <class Family, int (CKestrix::*Get)(Family&), class Row, size_t N>
void CopyList(CKestrix& engine, kx_snapshot& out, const Column<Row> (&columns)[N]) {
    Family family;
    (engine.*Get)(family);
    AddRows(out, columns, family.rows);
    // Taken from the same copy as the rows, so no second call to the engine is needed and the id
    // belongs to these rows.
    out.id = family.id;
}

// The table holds plain function pointers of one signature, so each list family gets a small named
// function that fixes the getter and the columns.
void Orders(CKestrix& e, kx_snapshot& out) { CopyList<order, &CKestrix::GetOrder>(e, out, kOrder); }
void Working(CKestrix& e, kx_snapshot& out) { CopyList<order, &CKestrix::GetModifyOrder>(e, out, kOrder); }
void Finished(CKestrix& e, kx_snapshot& out) { CopyList<order, &CKestrix::GetFinishOrder>(e, out, kOrder); }
void Live(CKestrix& e, kx_snapshot& out) { CopyList<order, &CKestrix::GetLiveOrder>(e, out, kOrder); }
void Done(CKestrix& e, kx_snapshot& out) { CopyList<order, &CKestrix::GetDoneOrder>(e, out, kOrder); }
void Unconfirmed(CKestrix& e, kx_snapshot& out) { CopyList<order, &CKestrix::GetUnconfirmedOrder>(e, out, kOrder); }
void Positions(CKestrix& e, kx_snapshot& out) { CopyList<position, &CKestrix::GetPosition>(e, out, kPosition); }
void Fills(CKestrix& e, kx_snapshot& out) { CopyList<tradeQuery, &CKestrix::GetTrade>(e, out, kFill); }
void History(CKestrix& e, kx_snapshot& out) { CopyList<orderHistory, &CKestrix::GetHistoryOrder>(e, out, kHistory); }
void Bod(CKestrix& e, kx_snapshot& out) { CopyList<bodPosition, &CKestrix::GetBODPosition>(e, out, kBod); }

// Adds exactly one row whatever the engine holds, while a list family may have none. The other
// AddRow families do the same.
void Account(CKestrix& e, kx_snapshot& out) {
    accountInfo account;
    e.GetAccount(account);
    AddRow(out, kAccount, account);
    out.id = account.id;
}

void Currencies(CKestrix& e, kx_snapshot& out) {
    // The argument type selects the GetAccount overload: an array gets a row per currency, an
    // accountInfo the single account. The array has no id member, so the id is asked for
    // separately.
    CArray<CQX_Currency, CQX_Currency&> currencies;
    e.GetAccount(currencies);
    AddRows(out, kCurrency, currencies);
    out.id = e.GetAccountID();
}

void Session(CKestrix& e, kx_snapshot& out) {
    session current;
    e.GetSession(current);
    AddRow(out, kSession, current);
    out.id = current.id;
}

// Reads the same session object as Session and gives the same id, but takes only its map.
void OrderTypes(CKestrix& e, kx_snapshot& out) {
    session current;
    e.GetSession(current);
    AddPairs(out, current.orderTypes);
    out.id = current.id;
}

void Errors(CKestrix& e, kx_snapshot& out) {
    // Assigned, not appended: this family is always one row of two cells, in the order of
    // kErrorColumns.
    out.cells = {e.GetErrorCode(), e.GetErrorType()};
    out.id = e.GetDataId();
}

void Rejected(CKestrix& e, kx_snapshot& out) {
    errorder rejected;
    e.GetErrorOrder(rejected);
    // Only the current member becomes a row; the id belongs to the errorder around it.
    AddRow(out, kRejected, rejected.current);
    out.id = rejected.id;
}

void Ratios(CKestrix& e, kx_snapshot& out) {
    CMapStringToString ratios;
    e.GetRatio(ratios);
    AddPairs(out, ratios);
    // This id moves with every dispatched item, so a new value does not by itself mean that a
    // ratio changed.
    out.id = e.GetDataId();
}

void Calculation(CKestrix& e, kx_snapshot& out) {
    commission answer;
    e.GetCommission(answer);
    AddRow(out, kCalculation, answer);
    out.id = answer.id;
}

void SummaryWorking(CKestrix& e, kx_snapshot& out) {
    CArray<CombinationPosition, CombinationPosition&> rows;
    e.GetUserPosition(rows);
    AddRows(out, kSummary, rows);
    out.id = e.GetPositionID();
}

void SummaryFills(CKestrix& e, kx_snapshot& out) {
    CArray<CombinationPosition, CombinationPosition&> rows;
    e.GetUserPosition_usertrade(rows, 0);
    AddRows(out, kSummary, rows);
    out.id = e.GetPositionID();
}

void PositionUpdates(CKestrix& e, kx_snapshot& out) {
    CArray<positionUpdateItem, positionUpdateItem&> rows;
    e.GetPositionUpdate(rows);
    AddRows(out, kPositionUpdate, rows);
    out.id = e.GetDataId();
}
// The logs are the process's, not the engine's.
void LogState(CKestrix&, kx_snapshot& out) {
    CKestrixLogState state;
    CKestrix::GetLogState(state);
    AddRow(out, kLogState, state);
    // Always 0, so the id cannot tell one log snapshot from the next; the table gives this family
    // DataId as its counter.
    out.id = 0;
}

// Written by hand, since these families have no Column array. Each list must keep two entries,
// matching the two cells per row from AddPairs and Errors; the compiler does not check this.
constexpr KxCColumn kOrderTypeColumns[] = {{"key", KX_COLUMN_TEXT}, {"value", KX_COLUMN_TEXT}};
constexpr KxCColumn kErrorColumns[] = {{"code", KX_COLUMN_TEXT}, {"type", KX_COLUMN_TEXT}};
constexpr KxCColumn kRatioColumns[] = {{"contract", KX_COLUMN_TEXT}, {"ratio", KX_COLUMN_TEXT}};

int OrderId(CKestrix& e) { return e.GetOrderID(); }
int PositionId(CKestrix& e) { return e.GetPositionID(); }
int TradeId(CKestrix& e) { return e.GetTradeID(); }
int HistoryId(CKestrix& e) { return e.GetHistoryOrderID(); }
int BodId(CKestrix& e) { return e.GetBODPositionID(); }
int AccountId(CKestrix& e) { return e.GetAccountID(); }
int DataId(CKestrix& e) { return e.GetDataId(); }
// Reads the id out of a full copy of the session, so asking for this counter costs as much as
// fetching the record. RejectedId and CalculationId work the same way.
int SessionId(CKestrix& e) {
    session current;
    e.GetSession(current);
    return current.id;
}
int RejectedId(CKestrix& e) {
    errorder rejected;
    e.GetErrorOrder(rejected);
    return rejected.id;
}
int CalculationId(CKestrix& e) {
    commission answer;
    e.GetCommission(answer);
    return answer.id;
}

// Families without a counter of their own (errors, ratios, position updates) move with every
// dispatched item.
template <class Columns>
constexpr KxCFamily FamilyRow(int family, const char* name, void (*copy)(CKestrix&, kx_snapshot&),
                              int (*counter)(CKestrix&), const Columns& columns) {
    // std::data and std::size accept both the std::array from kDescribed and the hand-written
    // plain arrays. Only the address is stored, so columns must have static storage.
    return KxCFamily{family, name, copy, counter, std::data(columns), std::size(columns)};
}

// KxCFamilies promises the order of the codes, so a new family goes in at its code's place.
// Families may share a counter: a change to any order moves OrderId, and with it all six order
// families, even those whose rows stayed the same.
constexpr KxCFamily kFamilies[] = {
    FamilyRow(KX_ORDERS, "orders", &Orders, &OrderId, kDescribed<kOrder>),
    FamilyRow(KX_WORKING_ORDERS, "working_orders", &Working, &OrderId, kDescribed<kOrder>),
    FamilyRow(KX_FINISHED_ORDERS, "finished_orders", &Finished, &OrderId, kDescribed<kOrder>),
    FamilyRow(KX_POSITIONS, "positions", &Positions, &PositionId, kDescribed<kPosition>),
    FamilyRow(KX_FILLS, "fills", &Fills, &TradeId, kDescribed<kFill>),
    FamilyRow(KX_HISTORY, "history", &History, &HistoryId, kDescribed<kHistory>),
    FamilyRow(KX_BOD_POSITIONS, "bod_positions", &Bod, &BodId, kDescribed<kBod>),
    FamilyRow(KX_ACCOUNT, "account", &Account, &AccountId, kDescribed<kAccount>),
    FamilyRow(KX_CURRENCIES, "currencies", &Currencies, &AccountId, kDescribed<kCurrency>),
    FamilyRow(KX_SESSION, "session", &Session, &SessionId, kDescribed<kSession>),
    FamilyRow(KX_SESSION_ORDER_TYPES, "session_order_types", &OrderTypes, &SessionId, kOrderTypeColumns),
    FamilyRow(KX_ERRORS, "errors", &Errors, &DataId, kErrorColumns),
    FamilyRow(KX_REJECTED_ORDER, "rejected_order", &Rejected, &RejectedId, kDescribed<kRejected>),
    FamilyRow(KX_RATIOS, "ratios", &Ratios, &DataId, kRatioColumns),
    FamilyRow(KX_CALCULATION, "calculation", &Calculation, &CalculationId, kDescribed<kCalculation>),
    FamilyRow(KX_SUMMARY_WORKING, "summary_working", &SummaryWorking, &PositionId, kDescribed<kSummary>),
    FamilyRow(KX_SUMMARY_FILLS, "summary_fills", &SummaryFills, &PositionId, kDescribed<kSummary>),
    FamilyRow(KX_LOG_STATE, "log_state", &LogState, &DataId, kDescribed<kLogState>),
    FamilyRow(KX_LIVE_ORDERS, "live_orders", &Live, &OrderId, kDescribed<kOrder>),
    FamilyRow(KX_DONE_ORDERS, "done_orders", &Done, &OrderId, kDescribed<kOrder>),
    FamilyRow(KX_UNCONFIRMED_ORDERS, "unconfirmed_orders", &Unconfirmed, &OrderId, kDescribed<kOrder>),
    FamilyRow(KX_POSITION_UPDATES, "position_updates", &PositionUpdates, &DataId, kDescribed<kPositionUpdate>),
};

}  // namespace

// A plain search that does not rely on the table's order. The result points into a constant table,
// so it stays valid for the whole run and is not the caller's to free.
const KxCFamily* KxCFindFamily(int family) {
    for (const KxCFamily& row : kFamilies)
        if (row.family == family) return &row;
    return nullptr;
}

std::span<const KxCFamily> KxCFamilies() { return kFamilies; }

// Both steps append, so leftovers in out would break the layout. A host finds a cell at row *
// columnCount + column: in an order snapshot, row 2 and price (column 4 of 20) give cell 44, and
// 60 cells mean 3 rows.
void KxCCopyFamily(const KxCFamily& family, CKestrix& engine, kx_snapshot& out) {
    out.columns.reserve(family.columnCount);
    for (size_t i = 0; i < family.columnCount; ++i) out.columns.push_back(family.columns[i].name);
    family.copy(engine, out);
}
