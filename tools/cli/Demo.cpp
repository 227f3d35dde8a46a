/*
 * Plays a complete trading session against a simulator started in the same process and reports it
 * step by step. DemoRun starts the simulator, logs in, places four kinds of orders, moves the
 * market so that the buys fill, then queries, changes and cancels, logs out and reads the log. The
 * steps share the contract, the starting price and the order numbers that Place collects, so their
 * order matters: each later step builds on what earlier ones left behind. An Outcome carries the
 * result of a step to the step log.
 */
#include "tools/cli/Demo.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cli/BookTables.h"
#include "tools/cli/BusySpinner.h"
#include "tools/cli/EngineSession.h"
#include "tools/cli/LogWarning.h"
#include "tools/cli/LogTail.h"
#include "tools/cli/OrderSyntax.h"
#include "tools/cli/ServerTrust.h"
#include "tools/cli/SimServer.h"
#include "tools/cli/StepLog.h"

namespace {

constexpr size_t kLogLinesShown = 8;
// The upper limit for each wait on something that arrives by itself: the fills, the end of the
// second OCO leg and the currency images. The waits poll, so they end as soon as their condition
// holds.
constexpr int kFillWaitMs = 10000;
const std::string kWorking = "1";
const std::string kFilled = "3";  // order statuses as order images carry them
const std::string kCancelled = "4";

// Prices go into the order commands, to the simulator and onto the screen in this one form, so a
// step's title shows the price that was sent.
std::string PriceText(double price) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", price);
    return text;
}

// Only a count of exactly 1 takes the singular: "1 order", but "0 orders".
std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& numbers) {
    std::string text;
    for (const std::string& number : numbers) text += (text.empty() ? "" : ", ") + number;
    return text;
}

// The demo's session: the orders it placed, by role.
class DemoRun {
public:
    // The spinner goes to standard error, apart from the report, so redirecting the report does
    // not put spinner frames into it.
    DemoRun(bool cipher, FILE* out) : m_cipher(cipher), m_steps(out), m_spinner(stderr) {}

    int Run() {
        WarnIfLoggingFails(stderr);
        m_steps.Run("start the simulator" + std::string(m_cipher ? " (cipher mode)" : ""), [&] { return StartSim(); });
        m_steps.Run("log in", [&] { return LogIn(); });
        m_steps.Run("query the account", [&] { return QueryAccount(); });
        // The title is built before its step runs but after StartSim has returned, which is why it
        // can use the contract and the price. With a start at 4480.00 this buy is placed at
        // 4479.00, just under the market, so it waits.
        m_steps.Run("limit order: buy 2 " + m_contract + " @ " + Below(1),
                    [&] { return Place("buy " + m_contract + " 2 @ " + Below(1), m_limit); });
        // Far enough away to survive the later market move: from 4480.00 the stop lies at 4460.00,
        // while the market goes only to 4478.00. ChangeStop needs this order still in the book.
        m_steps.Run("stop order: sell 1 " + m_contract + " below " + Below(20),
                    [&] { return Place("stop sell " + m_contract + " 1 " + Below(20), m_stop); });
        // Both legs also lie outside the later move, at 4500.00 and 4455.00 for a start of
        // 4480.00, so the pair is still whole when CancelOco runs.
        m_steps.Run("OCO pair: sell 1 " + m_contract + " @ " + Above(20) + ", stop " + Below(25), [&] {
            return Place("oco sell " + m_contract + " 1 @ " + Above(20) + " stop " + Below(25), m_oco);
        });
        // Only the buy at 4479.00 can fill at first. The two sells, at 4490.00 and 4510.00 in the
        // same example, are legs that its fill releases.
        m_steps.Run("OAO chain: buy @ " + Below(1) + ", then sell @ " + Above(10) + " or " + Above(30), [&] {
            return Place("oao buy " + m_contract + " 1 @ " + Below(1) + " / sell " + m_contract + " 1 @ " + Above(10) +
                             " / sell " + m_contract + " 1 @ " + Above(30),
                         m_oao);
        });
        // Two below the start is one below both buy limits: 4478.00 against 4479.00. A move of
        // less than 1 would leave the buys waiting.
        m_steps.Run("move the market to " + Below(2) + " so the buys fill", [&] { return MoveMarket(); });
        m_steps.Run("query positions", [&] { return QueryPositions(); });
        m_steps.Run("query fills", [&] { return QueryFills(); });
        m_steps.Run("query order history", [&] { return QueryHistory(); });
        m_steps.Run("query beginning-of-day positions", [&] { return QueryBod(); });
        m_steps.Run("print the order book, positions and position summaries", [&] { return ShowBook(); });
        m_steps.Run("change the stop order to 2", [&] { return ChangeStop(); });
        m_steps.Run("cancel the OCO limit leg", [&] { return CancelOco(); });
        m_steps.Run("log out", [&] { return m_session.Logout(); });
        m_steps.Run("read the encrypted log back", [&] { return ReadLog(); });
        return m_steps.Failed() ? 1 : 0;
    }

private:
    // Both helpers count from the price at the start, which MoveMarket does not update, so
    // Below(20) gives the same text before and after the move.
    std::string Below(double by) const { return PriceText(m_price - by); }
    std::string Above(double by) const { return PriceText(m_price + by); }

    Outcome StartSim() {
        std::string error;
        if (!m_sim.Start(m_cipher, error)) return Outcome::Failed(error);
        // In cipher mode the trust can be set only now, since the authority's certificate and the
        // ports come from the running simulator. It has to be in place before LogIn connects.
        if (m_cipher && !ServerTrust::FromPem(m_sim.AuthorityPem(), {m_sim.Ssm(), m_sim.Its(), m_sim.Curr()}, error))
            return Outcome::Failed(error);
        m_contract = m_sim.Contract();
        // Text that is not a number gives 0.0 here, not an error.
        m_price = std::atof(m_sim.Price(m_contract).c_str());
        return Outcome{true, "ssm " + std::to_string(m_sim.Ssm().port) + ", its " + std::to_string(m_sim.Its().port) +
                                 ", curr " + std::to_string(m_sim.Curr().port) + "; " + m_contract + " at " +
                                 PriceText(m_price)};
    }

    Outcome LogIn() {
        LoginSettings settings;
        settings.ssm = m_sim.Ssm();
        settings.its = m_sim.Its();
        settings.curr = m_sim.Curr();
        settings.cipher = m_cipher;
        settings.user = m_sim.User();
        settings.password = m_sim.Password();
        settings.account = m_sim.Account();
        Outcome outcome = m_session.Login(std::move(settings));
        // Shows the account the session settled on, which may come from the login reply when the
        // settings name none.
        if (outcome.ok) outcome.what = "user " + m_sim.User() + ", account " + m_session.Account();
        return outcome;
    }

    // Sends an order written in the command syntax a user would type, so the demo exercises the
    // parser too. Submit appends the order numbers it learns to placed, and does so even when the
    // outcome is a failure; a filled list therefore does not prove that the step worked.
    Outcome Place(const std::string& command, std::vector<std::string>& placed) {
        OrderRequest request;
        std::string error;
        if (!ParseOrderCommand(SplitWords(command), m_session.Account(), request, error)) return Outcome::Failed(error);
        Outcome outcome = m_session.Submit(*request.action, &placed);
        if (outcome.ok) outcome.what = Described(placed);
        return outcome;
    }

    Outcome MoveMarket() {
        std::string error;
        // Guards the index 0 below, which would be out of range if either placing step had brought
        // no order number.
        if (m_limit.empty() || m_oao.empty()) return Outcome::Failed("no buy orders to fill");
        if (!m_sim.SetPrice(m_contract, Below(2), error)) return Outcome::Failed(error);
        const std::vector<std::string> buys = {m_limit[0], m_oao[0]};
        // The OAO chain's later legs work once its first leg has filled.
        const std::vector<std::string> released(m_oao.begin() + 1, m_oao.end());
        // Holds only when both buys are completely filled and every later leg is working. A partly
        // filled buy, or an order not in the book, whose status is empty, keeps the wait going.
        auto filled = [&] {
            for (const std::string& order : buys)
                if (m_session.OrderStatus(order) != kFilled) return false;
            for (const std::string& order : released)
                if (m_session.OrderStatus(order) != kWorking) return false;
            return true;
        };
        bool done = EngineSession::WaitUntil(filled, kFillWaitMs);
        std::vector<std::string> shown = buys;
        shown.insert(shown.end(), released.begin(), released.end());
        // The statuses are read again after the wait, so after a timeout the message shows where
        // each order stood at the end.
        Outcome outcome{done, Described(shown)};
        if (!done) outcome.what = "the buy orders did not fill or release their legs: " + outcome.what;
        return outcome;
    }

    Outcome ChangeStop() {
        if (m_stop.empty()) return Outcome::Failed("no stop order");
        const std::string& order = m_stop[0];
        CAction_ChangeOrder action;
        action.m_orderId = order.c_str();
        action.m_tag4 = 2;
        // The price is sent again unchanged, 4460.00 for a start of 4480.00, so the quantity is
        // the only thing that changes.
        action.m_tag3 = Below(20).c_str();
        Outcome outcome = m_session.Amend(action, order);
        if (!outcome.ok) return outcome;
        // An answered request is not taken as proof: the book itself must show the new quantity.
        // The comparison is on text, so it has to read exactly "2".
        USER_QX_DATA::orderItem row;
        if (!m_session.FindOrder(order, row) || row.quantity != "2")
            return Outcome::Failed("order " + order + " still has quantity " + row.quantity.ToStdString());
        return Outcome{true, Described({order}) + ", quantity 2"};
    }

    Outcome CancelOco() {
        // Both legs are needed, with the limit leg first and the stop leg second, as the command
        // named them.
        if (m_oco.size() != 2) return Outcome::Failed("no OCO pair");
        Outcome outcome = Cancel(m_oco[0]);
        if (!outcome.ok) return outcome;
        // The other leg of the pair ends with it.
        auto ended = [&] { return m_session.OrderStatus(m_oco[1]) == kCancelled; };
        // Cancel has checked only the first leg, and the end of the second may reach the book
        // later, so it gets a wait of its own.
        if (!EngineSession::WaitUntil(ended, kFillWaitMs))
            return Outcome::Failed("the stop leg did not end: " + Described({m_oco[1]}));
        return Outcome{true, Described(m_oco)};
    }

    // Amend refuses an order number that is not in the book. The status is then checked without a
    // further wait, so an order that filled before the cancel took effect counts as a failure
    // here.
    Outcome Cancel(const std::string& order) {
        CAction_CancelOrder action;
        action.m_orderId = order.c_str();
        Outcome outcome = m_session.Amend(action, order);
        if (outcome.ok && m_session.OrderStatus(order) != kCancelled)
            return Outcome::Failed("order " + order + " was not cancelled: " + Described({order}));
        return outcome;
    }

    // "order 100001 filled (3), 100002 working (1)"
    std::string Described(const std::vector<std::string>& orders) {
        std::vector<std::string> parts;
        for (const std::string& order : orders)
            parts.push_back(order + " " + BookTables::StatusText(m_session.OrderStatus(order).c_str()));
        return "order " + Joined(parts);
    }

    Outcome QueryAccount() {
        Outcome outcome = m_session.QueryAccount();
        if (!outcome.ok) return outcome;
        USER_QX_DATA::accountInfo account;
        BookTables::Currencies currencies;
        // The per-currency images follow the account reply as messages of
        // their own (in cipher mode each in its own frame).
        auto arrived = [&] {
            // GetAccount has two forms: this one reads the list of currencies, the one after the
            // wait the figures of the account as a whole.
            m_session.Engine().GetAccount(currencies);
            return currencies.GetSize() != 0;
        };
        if (!EngineSession::WaitUntil(arrived, kFillWaitMs)) return Outcome::Failed("no currency in the account reply");
        m_session.Engine().GetAccount(account);
        return Outcome{
            true,
            Counted(currencies.GetSize(), "currency", "currencies") + ", balance " + account.balance.ToStdString(),
            BookTables::Account(account, currencies).Render()};
    }

    // A query's outcome with the rows it brought; none is a failure where
    // the session so far must have made some (noneWhy). A list whose last
    // page did not come has failed already (the query's outcome says so).
    template <class Family>
    static Outcome Rows(Outcome query, const Family& family, const char* one, const char* many,
                        const char* noneWhy = nullptr) {
        // A failed query wins over the row count, so rows the engine may still hold from before
        // cannot turn it into a success.
        if (!query.ok) return query;
        const size_t rows = family.rows.GetSize();
        // Without a reason text an empty list passes: no rows then reads "0 finished orders" and
        // the step succeeds.
        if (rows == 0 && noneWhy != nullptr) return Outcome::Failed(noneWhy);
        return Outcome{true, Counted(rows, one, many)};
    }

    Outcome QueryPositions() {
        Outcome outcome = m_session.QueryPositions();
        USER_QX_DATA::position positions;
        m_session.Engine().GetPosition(positions);
        // The filled buys, 2 from the limit order and 1 from the OAO chain, must have left a
        // position, so an empty list is a failure here.
        return Rows(outcome, positions, "contract", "contracts", "no position after the fills");
    }

    Outcome QueryFills() {
        Outcome outcome = m_session.QueryFills();
        USER_QX_DATA::tradeQuery fills;
        m_session.Engine().GetTrade(fills);
        return Rows(outcome, fills, "fill", "fills", "no fill in the reply");
    }

    Outcome QueryHistory() {
        Outcome outcome = m_session.QueryHistory();
        USER_QX_DATA::orderHistory history;
        m_session.Engine().GetHistoryOrder(history);
        return Rows(outcome, history, "finished order", "finished orders");
    }

    Outcome QueryBod() {
        Outcome outcome = m_session.QueryBod();
        USER_QX_DATA::bodPosition bod;
        m_session.Engine().GetBODPosition(bod);
        // No reason text is given, as this session's own trades do not have to produce a
        // beginning-of-day position.
        return Rows(outcome, bod, "position", "positions");
    }

    Outcome ShowBook() {
        CKestrix& engine = m_session.Engine();
        USER_QX_DATA::order book, live, done;
        USER_QX_DATA::position positions;
        BookTables::Summary held, traded;
        // The session has placed orders by now, so an empty book means that their images were lost
        // or never came.
        if (!engine.GetOrder(book) || book.rows.GetSize() == 0) return Outcome::Failed("the order book is empty");
        engine.GetLiveOrder(live);  // waiting, working and partly filled: what the server may still fill
        engine.GetDoneOrder(done);  // filled, cancelled, expired, rejected
        engine.GetPosition(positions);
        engine.GetUserPosition(held);
        engine.GetUserPosition_usertrade(traded, 0);
        // held and traded have the same type but are filled by different calls, and each goes to
        // the table that shows its fields; swapping them would still compile.
        std::string tables = "order book:\n" + BookTables::Orders(book).Render() + "\npositions:\n" +
                             BookTables::Positions(positions).Render() + "\npositions with working orders:\n" +
                             BookTables::PositionSummary(held).Render() + "\npositions from fills:\n" +
                             BookTables::TradeSummary(traded).Render();
        return Outcome{true,
                       Counted(book.rows.GetSize(), "order", "orders") + " (" + std::to_string(live.rows.GetSize()) +
                           " live, " + std::to_string(done.rows.GetSize()) + " done), " +
                           Counted(traded.GetSize(), "contract held", "contracts held"),
                       tables};
    }

    // The log the engine wrote: where its log state says (a log folder setting
    // or KESTRIX_LOG_DIR moves it), else beside this program.
    Outcome ReadLog() {
        CKestrixLogState state;
        CKestrix::GetLogState(state);  // filled also when a log failed (the reader then says what it finds)
        // The path alone decides the source, and the folder follows it, so the two shown together
        // belong to the same place.
        const bool known = !state.encryptedPath.IsEmpty();
        const std::string path = known ? state.encryptedPath.ToStdString() : LogTail::CipherLogPath();
        const std::string folder = known ? state.folder.ToStdString() : LogTail::LogFolder();
        std::vector<std::string> lines;
        std::string error;
        // Runs after the logout, which stops the network but leaves the engine itself started. A
        // log that cannot be read and one without lines are reported as different failures.
        if (!LogTail::LastLines(path, kLogLinesShown, lines, error)) return Outcome::Failed(error);
        if (lines.empty()) return Outcome::Failed("the encrypted log " + path + " is empty");
        std::string shown = "logs: " + folder + " (encrypted: " + path + ")\n";
        for (const std::string& line : lines) shown += "  " + line + "\n";
        return Outcome{true, "its last " + Counted(lines.size(), "line", "lines") + " with kestrix-logcat", shown};
    }

    bool m_cipher;
    StepLog m_steps;
    // Declared before the session and so destroyed after it: the busy hook stays valid while the
    // session's destructor may still log out.
    BusySpinner m_spinner;
    SimServer m_sim;
    EngineSession m_session;  // after m_sim: ends before the simulator stops
    std::string m_contract;
    double m_price = 0.0;
    // Order numbers as Place received them, in leg order; index 0 is the order or leg that the
    // command named first.
    std::vector<std::string> m_limit, m_stop, m_oco, m_oao;
};

}  // namespace

// The run is a local object, so the session has ended and the simulator member is destroyed before
// the caller gets the result.
int RunDemo(bool cipher, FILE* out) {
    DemoRun run(cipher, out);
    return run.Run();
}
