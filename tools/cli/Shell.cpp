/*
 * Reads command lines, finds the first word in a table and runs the handler it names. A query
 * handler asks the session first, then reads the engine's data and prints it as a table; the order
 * handlers parse the words into a request and hand that to the session. Failures go through Fail,
 * which counts them, and Run turns the count and the logout result into the exit code. Handlers
 * end the shell by setting m_done.
 */
#include "tools/cli/Shell.h"

#include <chrono>

#include "tools/cli/BookTables.h"
#include "tools/cli/SimControl.h"

namespace {

constexpr int kWatchLimitSeconds = 600;  // watch ends by itself after ten minutes
constexpr int kWaitDefaultMs = 5000;     // wait without a time
constexpr int kWaitLongestMs = 600000;

// The value of a condition item ("ACTDOWN=4470.00" in "STOP:ACTDOWN=4470.00,EXEDOWN=4460.00"), or "".
std::string ConditionValue(const std::string& condition, const std::string& key) {
    // The key must start an item, so a match inside a longer key is passed over. For ACTDOWN in
    // the example above, the match is at 5, the value starts at 13 and the comma is at 20, which
    // gives the 7 characters "4470.00". The last item has no separator after it; the length is
    // then larger than what is left, and substr stops at the end.
    const std::string wanted = key + "=";
    for (size_t at = condition.find(wanted); at != std::string::npos; at = condition.find(wanted, at + 1)) {
        if (at != 0 && condition[at - 1] != ':' && condition[at - 1] != ',') continue;
        const size_t start = at + wanted.size();
        return condition.substr(start, condition.find_first_of(",;", start) - start);
    }
    return "";
}

// What a change did to an order, from its rows before and after: the
// quantity and price that moved (or kept), and for a stop that has not
// triggered, that its trigger stays (a change carries no condition).
std::string ChangeText(const USER_QX_DATA::orderItem& before, const USER_QX_DATA::orderItem& after) {
    // Gives "quantity 5 -> 3" when the values differ and "price 4470.00 (kept)" when they are
    // equal.
    auto moved = [](const char* what, const CString& from, const CString& to) {
        return std::string(what) + " " + from.ToStdString() + (from == to ? " (kept)" : " -> " + to.ToStdString());
    };
    std::string text = moved("quantity", before.quantity, after.quantity) + ", " +
                       moved("price", before.price, after.price);
    const std::string condition = after.condition.ToStdString();
    // ACTDOWN is looked up only when ACTUP has no value. An order with neither has no trigger to
    // mention, whatever its status.
    std::string trigger = ConditionValue(condition, "ACTUP");
    if (trigger.empty()) trigger = ConditionValue(condition, "ACTDOWN");
    if (after.status == "0" && !trigger.empty())
        text += "; the stop works at " + after.price.ToStdString() + " once triggered, its trigger stays at " +
                trigger + " (cancel and place a new stop to move it)";
    return text;
}

// A whole number from 1 to longest, digits only.
bool ParseCount(const std::string& text, int longest, int& value) {
    // Nine digits at most keep the number within a 32-bit int, so stoi cannot throw. value is
    // written before the range test: 600001 against a longest of 600000 is stored and still
    // returns false, so callers use it only after true.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return value >= 1 && value <= longest;
}

}  // namespace

// Execute matches the names here exactly, and Help prints the usages in this order. A null usage
// keeps a word out of the help, for a second name or one covered by another entry's line. Words
// may share a handler: the whole command, first word included, is passed on, so the handler can
// tell them apart.
const Shell::Command Shell::kCommands[] = {
    {"account", "account                          account figures per currency", &Shell::Account},
    {"orders", "orders [live|done|unconfirmed]   the order book", &Shell::Orders},
    {"positions", "positions                        open positions", &Shell::Positions},
    {"summary", "summary                          both position summaries", &Shell::Summary},
    {"fills", "fills                            today's fills", &Shell::Fills},
    {"history", "history                          order history", &Shell::History},
    {"bod", "bod                              beginning-of-day positions", &Shell::Bod},
    {"ratio", "ratio CONTRACT                   margin ratio", &Shell::Ratio},
    {"buy", "buy|sell CONTRACT QTY [@ PRICE]  plain order, market without a price", &Shell::Order},
    {"sell", nullptr, &Shell::Order},
    {"stop", "stop buy|sell CONTRACT QTY ACT [@ PRICE]   stop order", &Shell::Order},
    {"oco", "oco buy|sell CONTRACT QTY @ PRICE stop ACT  limit and stop legs, one cancels the other", &Shell::Order},
    {"oao", "oao LEG / LEG / LEG              LEG = buy|sell CONTRACT QTY @ PRICE; 2 and 3 after 1 fills",
     &Shell::Order},
    {"change", "change ORDER QTY [@ PRICE]       change an order; no price keeps its price", &Shell::Order},
    {"cancel", "cancel ORDER                     cancel an order", &Shell::Order},
    {"calc", "calc buy|sell CONTRACT QTY @ PRICE   cost of an order", &Shell::Calc},
    {"watch", "watch [SECONDS]                  redraw the book as images arrive, until a key", &Shell::Watch},
    {"wait", "wait [MS]                        until nothing is pending, at most MS (5000) ms; for scripts",
     &Shell::Wait},
    {"sync", nullptr, &Shell::Wait},
    {"log", "log on|off                       the plain log", &Shell::Log},
    {"market", "market CONTRACT PRICE            move the simulated market (--sim, --sim-control)", &Shell::Market},
    {"sim", "sim COMMAND...                   a simulator control command (--sim-control; sim help)", &Shell::Sim},
    {"logout", "logout                           end the session and the shell", &Shell::Logout},
    {"quit", nullptr, &Shell::Logout},
    {"help", "help                             this list", &Shell::Help},
};

// market and sim may be empty; Market, Sim and Help test for that before they call or list them.
Shell::Shell(EngineSession& session, LineInput& input, FILE* out, FILE* err, MarketMover market, SimCommander sim)
    : m_session(session), m_input(input), m_out(out), m_err(err), m_market(std::move(market)), m_sim(std::move(sim)) {}

// Returns 0 only when the session was logged out and, for input that is not a terminal, no command
// failed. A script with one unknown command and a good logout returns 1; the same lines typed at a
// terminal return 0.
int Shell::Run() {
    std::string line;
    while (!m_done && m_input.Read("kestrix> ", line))
        if (!Execute(line)) break;
    // A logout command has already stored its result. If the session is still logged in, after a
    // failed logout or at the end of the input, the attempt below replaces that result.
    bool loggedOut = m_loggedOut;
    if (m_session.LoggedIn()) {  // the end of the input (Ctrl-D) logs out too
        if (m_input.Terminal()) std::fputs("\n", m_out);
        loggedOut = Report(m_session.Logout());
        if (loggedOut) std::fputs("logged out\n", m_out);
    }
    std::fflush(m_out);
    // A script learns that a command failed; at a terminal the user saw it.
    if (!loggedOut || (!m_input.Terminal() && m_failures > 0)) return 1;
    return 0;
}

// False only after a handler has set m_done. Blank lines, comment lines and unknown commands let
// the shell go on, and of these only the unknown command counts as a failure.
bool Shell::Execute(const std::string& line) {
    Words words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') return true;
    // Sim needs the line as typed, because the split words no longer show how many blanks stood
    // between them.
    m_line = line;
    for (const Command& command : kCommands) {
        if (words[0] != command.name) continue;
        (this->*command.run)(words);
        std::fflush(m_out);
        return !m_done;
    }
    Fail("unknown command '" + words[0] + "' (help lists them)");
    return true;
}

// Prints nothing on success; the caller does that after a true result. On failure the message goes
// to m_err first and the tables to m_out after it.
bool Shell::Report(const Outcome& outcome) {
    if (!outcome.ok) Fail("error: " + outcome.what);
    // An order without an answer may be working: what the book shows comes with it.
    if (!outcome.ok && !outcome.shown.empty()) std::fputs(outcome.shown.c_str(), m_out);
    return outcome.ok;
}

// Both streams are flushed so that the message keeps its place among the output when they end up
// in the same terminal or file.
void Shell::Fail(const std::string& message) {
    ++m_failures;
    std::fflush(m_out);  // what came before stays before
    std::fprintf(m_err, "%s\n", message.c_str());
    std::fflush(m_err);
}

// True means there is data to read from the engine. A failure and an empty answer both return
// false with their line already printed, but only the failure is counted, so a script that finds
// no positions can still return 0.
bool Shell::HasRows(const Outcome& outcome) {
    if (!Report(outcome)) return false;
    if (outcome.nothing) std::fputs("nothing to report\n", m_out);
    return !outcome.nothing;
}

void Shell::Account(const Words&) {
    // The getters run only after an answer with rows, so a failed query prints no table from
    // figures the engine held before. The other query handlers keep the same order.
    if (!HasRows(m_session.QueryAccount())) return;
    USER_QX_DATA::accountInfo account;
    BookTables::Currencies currencies;
    m_session.Engine().GetAccount(account);
    m_session.Engine().GetAccount(currencies);
    std::fputs(BookTables::Account(account, currencies).Render().c_str(), m_out);
}

// Makes no session query: it prints the book as the engine holds it now. A word not named here, ""
// included, gives the whole book, so Orders checks its argument before calling and Watch passes
// "".
void Shell::PrintBook(const char* which) {
    USER_QX_DATA::order book;
    CKestrix& engine = m_session.Engine();
    std::string kind = which;
    if (kind == "live" || kind == "working")
        engine.GetLiveOrder(book);
    else if (kind == "done" || kind == "finished")
        engine.GetDoneOrder(book);
    else if (kind == "unconfirmed")
        engine.GetUnconfirmedOrder(book);
    else
        engine.GetOrder(book);
    std::fputs(BookTables::Orders(book).Render().c_str(), m_out);
}

void Shell::Orders(const Words& words) {
    std::string which = words.size() > 1 ? words[1] : "";
    // "working" and "finished" are accepted as second names for live and done, though the usage
    // line does not list them.
    const bool known = which == "" || which == "live" || which == "done" || which == "unconfirmed" ||
                       which == "working" || which == "finished";
    if (!known) {
        Fail("usage: orders [live|done|unconfirmed]");
        return;
    }
    PrintBook(which.c_str());
}

void Shell::Positions(const Words&) {
    if (!HasRows(m_session.QueryPositions())) return;
    USER_QX_DATA::position positions;
    m_session.Engine().GetPosition(positions);
    std::fputs(BookTables::Positions(positions).Render().c_str(), m_out);
}

// Sends no query and has no empty-answer line; both headings are printed even when the tables have
// no rows.
void Shell::Summary(const Words&) {
    BookTables::Summary held, traded;
    m_session.Engine().GetUserPosition(held);
    m_session.Engine().GetUserPosition_usertrade(traded, 0);
    std::fputs("positions with working orders:\n", m_out);
    std::fputs(BookTables::PositionSummary(held).Render().c_str(), m_out);
    std::fputs("positions from fills:\n", m_out);
    std::fputs(BookTables::TradeSummary(traded).Render().c_str(), m_out);
}

void Shell::Fills(const Words&) {
    if (!HasRows(m_session.QueryFills())) return;
    USER_QX_DATA::tradeQuery fills;
    m_session.Engine().GetTrade(fills);
    std::fputs(BookTables::Fills(fills).Render().c_str(), m_out);
}

void Shell::History(const Words&) {
    if (!HasRows(m_session.QueryHistory())) return;
    USER_QX_DATA::orderHistory history;
    m_session.Engine().GetHistoryOrder(history);
    std::fputs(BookTables::History(history).Render().c_str(), m_out);
}

void Shell::Bod(const Words&) {
    if (!HasRows(m_session.QueryBod())) return;
    USER_QX_DATA::bodPosition bod;
    m_session.Engine().GetBODPosition(bod);
    std::fputs(BookTables::BodPositions(bod).Render().c_str(), m_out);
}

void Shell::Ratio(const Words& words) {
    // The name is checked before it reaches the session, so a malformed one costs no request.
    if (words.size() != 2 || !IsContractName(words[1])) {
        Fail("usage: ratio CONTRACT");
        return;
    }
    if (!HasRows(m_session.QueryRatio(words[1]))) return;
    // If the engine has no ratio for the contract, asked stays empty and the table comes out
    // without rows.
    CMapStringToString ratios, asked;
    CString ratio;
    m_session.Engine().GetRatio(ratios);
    if (ratios.Lookup(words[1].c_str(), ratio)) asked.SetAt(words[1].c_str(), ratio);  // only what was asked for
    std::fputs(BookTables::Ratios(asked).Render().c_str(), m_out);
}

// Serves each order command except calc. The parser tells them apart; a request that names an
// existing order goes to Amend, the others are submitted as new orders.
void Shell::Order(const Words& words) {
    OrderRequest request;
    std::string error;
    if (!ParseOrderCommand(words, m_session.Account(), request, error)) {
        Fail("error: " + error);
        return;
    }
    if (!request.orderNo.empty()) {
        Amend(request);
        return;
    }
    // Submit fills in the order numbers, and each gets its own line with the status the session
    // has for it at that moment.
    std::vector<std::string> placed;
    if (!Report(m_session.Submit(*request.action, &placed))) return;
    for (const std::string& number : placed)
        std::fprintf(m_out, "order %s: %s\n", number.c_str(),
                     BookTables::StatusText(m_session.OrderStatus(number).c_str()).c_str());
}

// The row is copied before the request goes out, because afterwards the old quantity and price
// could no longer be compared. For an order 17 of 5 at 4470.00, "change 17 3" prints its status
// followed by "quantity 5 -> 3, price 4470.00 (kept)".
void Shell::Amend(OrderRequest& request) {
    USER_QX_DATA::orderItem before;
    const bool known = m_session.FindOrder(request.orderNo, before);
    CAction_ChangeOrder* change = request.change;  // null: a cancel
    // An empty m_tag3 means no price was typed. It is filled from the book only if the order was
    // found there; otherwise the request goes to the session with the price still empty.
    if (change != nullptr && change->m_tag3.IsEmpty() && known) change->m_tag3 = before.price;  // the price it has
    if (!Report(m_session.Amend(*request.action, request.orderNo))) return;
    std::string line = "order " + request.orderNo + ": " +
                       BookTables::StatusText(m_session.OrderStatus(request.orderNo).c_str());
    USER_QX_DATA::orderItem after;
    // The comparison needs both rows. A cancel, or an order missing from the book before or after,
    // gets the status alone.
    if (change != nullptr && known && m_session.FindOrder(request.orderNo, after)) line += ", " + ChangeText(before, after);
    std::fprintf(m_out, "%s\n", line.c_str());
}

void Shell::Calc(const Words& words) {
    OrderRequest request;
    std::string error;
    if (!ParseOrderCommand(words, m_session.Account(), request, error)) {
        Fail("error: " + error);
        return;
    }
    // The cast is not checked at run time. It relies on the parser building a CAction_CalcOrder
    // for calc, the one word the command table sends here, so no other command may be pointed at
    // this handler.
    if (!HasRows(m_session.Calculate(static_cast<CAction_CalcOrder&>(*request.action)))) return;
    USER_QX_DATA::commission answer;
    m_session.Engine().GetCommission(answer);
    // The numbered headings are the tags of the answer's fields. The row below must list its
    // values in the same order as these columns.
    TextTable table(
        {{"contract"}, {"side"}, {"qty", true}, {"price", true}, {"100"}, {"402"}, {"403"}, {"404"}, {"405"}, {"406"}});
    table.AddRow({answer.contract.ToStdString(), BookTables::SideText(answer.side), answer.quantity.ToStdString(),
                  answer.price.ToStdString(), answer.tag100.ToStdString(), answer.tag402.ToStdString(),
                  answer.tag403.ToStdString(), answer.tag404.ToStdString(), answer.tag405.ToStdString(),
                  answer.tag406.ToStdString()});
    std::fputs(table.Render().c_str(), m_out);
}

// Polls the engine's order id and redraws only when it has changed, until the time is up or a key
// is pressed.
void Shell::Watch(const Words& words) {
    int seconds = kWatchLimitSeconds;
    if (words.size() > 1) {
        // atoi gives 0 for text that does not start with a number, so "abc" is refused by the same
        // test as 0.
        seconds = std::atoi(words[1].c_str());
        if (seconds <= 0 || seconds > kWatchLimitSeconds) {
            Fail("usage: watch [SECONDS], 1 to " + std::to_string(kWatchLimitSeconds));
            return;
        }
    }
    std::fputs("watching the order book; press a key to stop\n", m_out);
    // The steady clock keeps the limit right when the system time is changed during the watch.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Differs from the first id unless that is -1 itself, so the book is drawn at once and not
    // only at the first change.
    int shown = -1;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        int id = m_session.Engine().GetOrderID();
        if (id != shown) {
            shown = id;
            // Moves the cursor home and clears the screen. Other output gets no escape codes, and
            // its drawings follow one another.
            if (m_input.Terminal()) std::fputs("\033[H\033[2J", m_out);
            PrintBook("");
            std::fflush(m_out);
        }
        // This wait of up to 200 ms also paces the loop; without it the loop would spin on the
        // engine.
        if (m_input.KeyWithin(200, ended)) break;
    }
    // If ended was set, there is no further command to read: the shell stops as well, and Run does
    // the logout.
    if (ended) m_done = true;
}

void Shell::Log(const Words& words) {
    std::string state = words.size() > 1 ? words[1] : "";
    // A missing word leaves state empty and is refused like a wrong one, before the engine's flag
    // is touched.
    if (state != "on" && state != "off") {
        Fail("usage: log on|off");
        return;
    }
    m_session.Engine().SetLogFlag(state == "on" ? 1 : 0);
    std::fprintf(m_out, "plain log %s\n", state.c_str());
}

// Also runs for sync, so the usage line takes its name from the word typed. Without a time ms
// keeps its default. A wait that does not end quietly counts as a failure, which a script sees in
// the exit code.
void Shell::Wait(const Words& words) {
    int ms = kWaitDefaultMs;
    if (words.size() > 2 || (words.size() == 2 && !ParseCount(words[1], kWaitLongestMs, ms))) {
        Fail("usage: " + words[0] + " [MS] (1 to " + std::to_string(kWaitLongestMs) + ")");
        return;
    }
    if (Report(m_session.WaitQuiet(ms))) std::fputs("nothing pending\n", m_out);
}

// The shell ends even if the logout fails. Run then tries once more if the session is still logged
// in, and returns 1 if that fails too.
void Shell::Logout(const Words&) {
    m_loggedOut = Report(m_session.Logout());
    if (m_loggedOut) std::fputs("logged out\n", m_out);
    m_done = true;
}

void Shell::Help(const Words&) {
    for (const Command& command : kCommands) {
        if (command.usage == nullptr) continue;
        // Commands that need a simulator are left out when there is none. The name is made a
        // string so that the text is compared, not the pointers.
        if (!m_market && std::string(command.name) == "market") continue;
        if (!m_sim && std::string(command.name) == "sim") continue;
        std::fprintf(m_out, "  %s\n", command.usage);
    }
}

void Shell::Market(const Words& words) {
    if (!m_market) {
        Fail("market: only against a simulator (shell --sim or --sim-control PORT)");
        return;
    }
    if (words.size() != 3) {
        Fail("usage: market CONTRACT PRICE");
        return;
    }
    std::string error;
    // The contract and price are passed as typed, with no check here; m_market returns false with
    // error set when it does not take them.
    if (m_market(words[1], words[2], error))
        std::fprintf(m_out, "%s now %s\n", words[1].c_str(), words[2].c_str());
    else
        Fail("error: " + error);
}

void Shell::Sim(const Words& words) {
    if (!m_sim) {
        Fail("sim: only with a simulator's control port (shell --sim-control PORT)");
        return;
    }
    if (words.size() < 2) {
        Fail("usage: sim COMMAND... (sim help lists the simulator's commands)");
        return;
    }
    // The rest of the line as typed: send and fail take text with its spaces.
    size_t start = m_line.find(words[0]) + words[0].size();
    // The command word is the first on the line, so the search finds it there and not in a later
    // argument. For "sim  send a  b" start is 3 and the command begins at 5, giving "send a  b"
    // with both blanks kept. The word count tested above means there is text left to find.
    std::string command = m_line.substr(m_line.find_first_not_of(" \t", start));
    std::string answer, error;
    // Two failures are told apart: the command got no answer, or the simulator answered with a
    // refusal. Both count towards the exit code.
    if (!m_sim(command, answer, error))
        Fail("error: " + error);
    else if (SimControl::Refused(answer))
        Fail("sim: " + answer);
    else
        std::fprintf(m_out, "%s\n", answer.c_str());
}
