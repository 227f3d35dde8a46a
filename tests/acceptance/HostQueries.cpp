/*
 * Answers a named query about the engine with text. Read looks the name up in one static table of
 * reader functions and runs the one it finds on the engine and the arguments. Readers for plain
 * getters come from Number and Text; the record queries let the engine fill a local record or row
 * array and hand it to ReadFields or ReadRows, which pick a member through a table of field names.
 * Those tables tie a script's field name to a record member, so a new field needs only an entry
 * there. No result is kept between calls, so repeated reads follow the engine's current state.
 */
#include "tests/acceptance/HostQueries.h"

#include <functional>
#include <map>

#include "kestrix/Kestrix.h"

namespace kxaccept {
namespace {

using Args = std::vector<std::string>;
using Reader = std::function<bool(CKestrix&, const Args&, std::string&)>;

// A missing row is an answer and not an error: the read still returns true, so a script can
// compare against this word, or poll until it is replaced by a real value.
constexpr const char* kNone = "none";

// Wraps a getter without parameters as a Reader. The parameter type fixes the signature, so an
// overloaded getter resolves to its int form. The query takes no arguments, and giving one makes
// the read return false.
Reader Number(int (CKestrix::*getter)()) {
    return [getter](CKestrix& engine, const Args& args, std::string& out) {
        out = std::to_string((engine.*getter)());
        return args.empty();
    };
}

// The counterpart of Number for getters that return a CString; the text is copied into a
// std::string, so it does not depend on the temporary the getter returned.
Reader Text(CString (CKestrix::*getter)()) {
    return [getter](CKestrix& engine, const Args& args, std::string& out) {
        out = (engine.*getter)().ToStdString();
        return args.empty();
    };
}

// A row field reader: the rows of one record kind, the field that picks a row, and the named
// fields of a row.
template <typename Row>
struct RowFields {
    // The member that identifies a row. It is matched against the first argument and can be left
    // out of the field names, as orderNo is for orders.
    CString Row::*key;
    std::map<std::string, CString Row::*> fields;
};

// "<kind>" gives the number of rows; "<kind> <key> <field>" the field of the last row whose key
// field equals <key> (the later row wins, as a host walking the array would see it last).
template <typename Row>
bool ReadRows(const CArray<Row, Row&>& rows, const RowFields<Row>& table, const Args& args, std::string& out) {
    // Without arguments the answer is the row count, so an empty array reads as "0" and not as
    // "none".
    if (args.empty()) {
        out = std::to_string(rows.GetSize());
        return true;
    }
    // A key alone is not enough: "order 100001" is refused because it names no field.
    if (args.size() != 2) return false;
    // The field name is checked before any row is looked at, so a misspelt field fails even while
    // the array is empty, instead of passing for a row that has not arrived yet.
    auto field = table.fields.find(args[1]);
    if (field == table.fields.end()) {
        out = "unknown field " + args[1];
        return false;
    }
    // This stands unless a row matches, and the loop does not stop at a match. With rows 100001
    // "1", 100002 "5", 100001 "2", the key 100001 sets out to "1" and then to "2", which is the
    // answer.
    out = kNone;
    for (int i = 0; i < rows.GetSize(); ++i) {
        if (rows.GetAt(i).*(table.key) == args[0].c_str()) out = (rows.GetAt(i).*(field->second)).ToStdString();
    }
    return true;
}

// Reads one member of a single record. There is no key to match, so the field name is the only
// argument: "account balance" arrives here with args holding just "balance". A known field gives
// the record's own text, even when that is empty; "none" is not used here.
template <typename Record>
bool ReadFields(const Record& record, const std::map<std::string, CString Record::*>& fields, const Args& args,
                std::string& out) {
    if (args.size() != 1) return false;
    auto field = fields.find(args[0]);
    if (field == fields.end()) {
        out = "unknown field " + args[0];
        return false;
    }
    out = (record.*(field->second)).ToStdString();
    return true;
}

using O = USER_QX_DATA::orderItem;
// Orders are picked by order number. Several script names stand for tag members, such as "code"
// for tag39 and "reason" for tag25, so renaming an entry breaks the scripts that use it, while
// changing the member behind it changes what they check.
const RowFields<O> kOrderFields = {&O::orderNo,
                                   {{"contract", &O::contract},
                                    {"side", &O::side},
                                    {"quantity", &O::quantity},
                                    {"price", &O::price},
                                    {"status", &O::status},
                                    {"filled", &O::filledQuantity},
                                    {"code", &O::tag39},
                                    {"account", &O::tag501},
                                    {"reason", &O::tag25},
                                    {"condition", &O::condition},
                                    {"currency", &O::tag23},
                                    {"group", &O::tag122},
                                    {"average", &O::tag42},
                                    {"tag40", &O::tag40},
                                    {"tag41", &O::tag41}}};
using P = USER_QX_DATA::positionItem;
// Positions are picked by contract, so "position FUTA quantity" compares FUTA with the contract of
// the rows.
const RowFields<P> kPositionFields = {&P::contract, {{"quantity", &P::quantity}, {"price", &P::price}}};
using B = USER_QX_DATA::bodPositionItem;
const RowFields<B> kBodFields = {&B::contract, {{"quantity", &B::quantity}, {"price", &B::price}}};
using T = USER_QX_DATA::tradeItem;
// Trades are picked by contract too, and one contract can have several trades. The query then
// shows the last of them in the array; the others can only be seen through the row count.
const RowFields<T> kTradeFields = {
    &T::contract, {{"price", &T::price}, {"quantity", &T::quantity}, {"account", &T::account}, {"side", &T::side}}};
using H = USER_QX_DATA::historyItem;
const RowFields<H> kHistoryFields = {&H::orderNo,
                                     {{"contract", &H::contract},
                                      {"quantity", &H::quantity},
                                      {"price", &H::price},
                                      {"status", &H::status},
                                      {"side", &H::side},
                                      {"filled", &H::filledQuantity}}};
// The names that also occur in kAccountFields map to the same member names there, so "margin" is
// tag185 both for one currency and for the account.
const RowFields<CQX_Currency> kCurrencyFields = {&CQX_Currency::currency,
                                                 {{"balance", &CQX_Currency::balance},
                                                  {"tradingLimit", &CQX_Currency::tradingLimit},
                                                  {"margin", &CQX_Currency::tag185},
                                                  {"equity", &CQX_Currency::tag607},
                                                  {"creditLimit", &CQX_Currency::tag996}}};

using AI = USER_QX_DATA::accountInfo;
const std::map<std::string, CString AI::*> kAccountFields = {
    {"tradingLimit", &AI::tradingLimit}, {"balance", &AI::balance}, {"margin", &AI::tag185},
    {"openProfit", &AI::tag186},         {"equity", &AI::tag607},   {"creditLimit", &AI::tag996},
    {"commission", &AI::tag606},         {"realised", &AI::tag604}, {"webTradingLimit", &AI::webTradingLimit}};
using E = USER_QX_DATA::errorderItem;
// The script name "orderNo" reads tag464 here, unlike the order and history tables, which use the
// orderNo member as their key.
const std::map<std::string, CString E::*> kErrorOrderFields = {
    {"contract", &E::contract}, {"side", &E::side},  {"quantity", &E::quantity}, {"price", &E::price},
    {"status", &E::status},     {"code", &E::tag39}, {"text", &E::tag25},        {"orderNo", &E::tag464}};
using SE = USER_QX_DATA::session;
const std::map<std::string, CString SE::*> kSessionFields = {
    {"sessionId", &SE::sessionId}, {"userId", &SE::userId}, {"tag191", &SE::tag191}, {"channel", &SE::channel}};
using C = USER_QX_DATA::commission;
const std::map<std::string, CString C::*> kCommissionFields = {
    {"contract", &C::contract}, {"side", &C::side},  {"quantity", &C::quantity}, {"price", &C::price},
    {"margin", &C::tag100},     {"fee", &C::tag402}, {"total", &C::tag403},      {"limitAfter", &C::tag404},
    {"currency", &C::tag405},   {"last", &C::tag406}};

// The table is built on the first call and shared afterwards. Names are case-sensitive, and the
// first letter tells two sorts apart: "AccountID" calls a plain getter, while "account" reads a
// record and needs a field. A new query is added here.
const std::map<std::string, Reader>& Readers() {
    static const std::map<std::string, Reader> readers = {
        {"SSMStatu", Number(&CKestrix::GetSSMStatu)},
        {"ITSStatu", Number(&CKestrix::GetITSStatu)},
        {"ChangePWD", Number(&CKestrix::GetChangePWD)},
        {"KickOut", Number(&CKestrix::GetKickOut)},
        {"AccountType", Number(&CKestrix::GetAccountType)},
        {"DataId", Number(&CKestrix::GetDataId)},
        {"IsRequested", Number(&CKestrix::IsRequested)},
        {"PositionID", Number(&CKestrix::GetPositionID)},
        {"OrderID", Number(&CKestrix::GetOrderID)},
        {"AccountID", Number(&CKestrix::GetAccountID)},
        {"TradeID", Number(&CKestrix::GetTradeID)},
        {"BODPositionID", Number(&CKestrix::GetBODPositionID)},
        {"HistoryOrderID", Number(&CKestrix::GetHistoryOrderID)},
        {"HistoryOrderFlag", Number(&CKestrix::GetHistoryOrderFlag)},
        {"ErrorCode", Text(&CKestrix::GetErrorCode)},
        {"ErrorType", Text(&CKestrix::GetErrorType)},
        {"AccountPWD", Text(&CKestrix::GetAccountPWD)},
        {"OperatingOrdId", Text(&CKestrix::GetOperatingOrdId)},
        {"Accountbalance", Text(&CKestrix::GetAccountbalance)},
        {"AccountTradingLimit", Text(&CKestrix::GetAccountTradingLimit)},
        {"WebTradingLimit", Text(&CKestrix::GetWebTradingLimit)},
        {"order",
         [](CKestrix& engine, const Args& args, std::string& out) {
             // The engine fills a local that lives for this one call. ReadRows hands the result
             // back as a std::string, so nothing returned points into the local.
             USER_QX_DATA::order book;
             engine.GetOrder(book);
             return ReadRows(book.rows, kOrderFields, args, out);
         }},
        {"position",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::position positions;
             engine.GetPosition(positions);
             return ReadRows(positions.rows, kPositionFields, args, out);
         }},
        {"bod",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::bodPosition bod;
             engine.GetBODPosition(bod);
             return ReadRows(bod.rows, kBodFields, args, out);
         }},
        {"trade",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::tradeQuery trades;
             engine.GetTrade(trades);
             return ReadRows(trades.rows, kTradeFields, args, out);
         }},
        {"history",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::orderHistory history;
             engine.GetHistoryOrder(history);
             return ReadRows(history.rows, kHistoryFields, args, out);
         }},
        {"currency",
         [](CKestrix& engine, const Args& args, std::string& out) {
             CArray<CQX_Currency, CQX_Currency&> currencies;
             // GetAccount is overloaded: passing the currency array asks for the rows per
             // currency, while the "account" reader passes an accountInfo and gets the single
             // record.
             engine.GetAccount(currencies);
             return ReadRows(currencies, kCurrencyFields, args, out);
         }},
        {"account",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::accountInfo account;
             engine.GetAccount(account);
             return ReadFields(account, kAccountFields, args, out);
         }},
        {"errorOrder",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::errorder rejected;
             engine.GetErrorOrder(rejected);
             // Only the current member is read, so this is a single record without a key, although
             // the type around it is a container like the order book.
             return ReadFields(rejected.current, kErrorOrderFields, args, out);
         }},
        {"session",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::session session;
             engine.GetSession(session);
             return ReadFields(session, kSessionFields, args, out);
         }},
        {"commission",
         [](CKestrix& engine, const Args& args, std::string& out) {
             USER_QX_DATA::commission commission;
             engine.GetCommission(commission);
             return ReadFields(commission, kCommissionFields, args, out);
         }},
        {"ratio",
         [](CKestrix& engine, const Args& args, std::string& out) {
             if (args.size() != 1) return false;
             CMapStringToString ratios;
             engine.GetRatio(ratios);
             CString ratio;
             // Lookup returns zero for a key that is not in the map, and the answer is then
             // "none", as for a missing row. The query still succeeds, so a script can wait for a
             // ratio to arrive.
             out = ratios.Lookup(args[0].c_str(), ratio) ? ratio.ToStdString() : kNone;
             return true;
         }},
    };
    return readers;
}

}  // namespace

// The name is not part of args: for "order 100001 status" the name is "order" and args holds the
// other two words.
bool HostQueries::Read(CKestrix& engine, const std::string& name, const Args& args, std::string& value) {
    auto reader = Readers().find(name);
    if (reader == Readers().end()) {
        value = "unknown query " + name;
        return false;
    }
    return reader->second(engine, args, value);
}

}  // namespace kxaccept
