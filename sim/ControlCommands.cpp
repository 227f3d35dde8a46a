/*
 * Carries out one control line against the simulator and returns the one-line answer. Run takes
 * the command name, finds its row in kCommands, cuts the rest of the line into arguments by that
 * row's rules, checks their number, resolves the server word and calls the row's handler with a
 * Request. Handlers lean on those checks and index the arguments that their row's minimum
 * guarantees, so a row and its handler must change together. Nothing is remembered here between
 * calls; what lasts is in the Simulator.
 */
#include "sim/ControlCommands.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimText.h"
#include "sim/Simulator.h"

namespace kxsim {
namespace {

// One parsed command: its arguments after the name (and after SERVER for a server command).
struct Request {
    Simulator& sim;
    std::vector<std::string> args;
    // Stays -1 for a command whose row does not ask for a server, so such a handler must not use
    // it.
    int server = -1;
    // Refers to the caller's own flag. Quit sets it and nothing here clears it, so the caller has
    // to start it as false.
    bool& close;
};

using Handler = std::string (*)(Request&);

// The word counts include SERVER, but Run removes that word before the handler runs: "split-every
// SERVER BYTES" has counts 2 and 2, and its handler finds BYTES at args[0].
struct Command {
    const char* name;
    const char* usage;
    const char* effect;
    size_t minArgs;  // words after the name, SERVER included
    size_t maxArgs;
    bool serverFirst;  // the first word names a server
    bool textLast;     // the last argument is the rest of the line
    Handler run;
};

struct NamedServer {
    const char* name;
    int server;
};
// The names must be in lower case, because Run lowers the typed word before it compares.
constexpr NamedServer kServers[] = {{"ssm", kSsm}, {"its", kIts}, {"curr", kCurr}};

// 16 << 20 is 16777216 bytes.
constexpr int64_t kMaxBytes = 16 << 20;  // garbage and overlong lines
// 600000 ms is ten minutes, well inside the int that the handlers cast it to.
constexpr int64_t kMaxMs = 600000;

std::string Ok() { return "ok"; }
// An empty result gives a bare "ok" with no trailing blank, as for an account with no orders.
std::string Ok(const std::string& result) { return result.empty() ? "ok" : "ok " + result; }
std::string Error(const std::string& reason) { return "error " + reason; }

bool Number(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    return SimText::ParseInt(text, out) && out >= low && out <= high;
}

// The number argument `at`, or `fallback` when it is absent; false with the answer when it is bad.
bool Arg(const Request& r, size_t at, const char* what, int64_t low, int64_t high, int64_t fallback, int64_t& out,
         std::string& answer) {
    // The fallback skips the range check, so it may lie outside the range on purpose: "fill ORDER"
    // passes 0 lots on, while a typed 0 is refused because the range starts at 1. Where the row
    // demands the argument, the fallback is never reached.
    if (at >= r.args.size()) {
        out = fallback;
        return true;
    }
    if (Number(r.args[at], low, high, out)) return true;
    // The answer names the range as well, for example "error bad TICKS: x (-1000000 to 1000000)".
    answer = Error(std::string("bad ") + what + ": " + r.args[at] + " (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")");
    return false;
}

// Runs `apply` and answers "ok".
template <typename F>
std::string Done(F&& apply) {
    apply();
    return Ok();
}

// A command with one number argument (the first after SERVER): checks its range, then `apply`.
template <typename F>
std::string WithNumber(Request& r, const char* what, int64_t low, int64_t high, int64_t fallback, F&& apply) {
    int64_t value = 0;
    std::string answer;
    if (!Arg(r, 0, what, low, high, fallback, value, answer)) return answer;
    // Reached only with a number in range or the fallback, so a refused argument leaves the
    // simulator as it was.
    apply(value);
    return Ok();
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// For an order of 10 lots with 3 filled and status X this gives "X 3 10", or "X 3" without the
// quantity.
std::string StateText(const Simulator::OrderState& state, bool withQuantity) {
    std::string text = std::string(1, state.status) + " " + std::to_string(state.filled);
    return withQuantity ? text + " " + std::to_string(state.quantity) : text;
}

// Reads the price back from the simulator, so the answer shows what it holds and not what was
// typed. An empty price means an unknown contract, and this is tested before `ok` so that a failed
// set on such a contract is not blamed on the price. The last argument is the typed price whenever
// `ok` is false, since Price is the one caller that passes false.
std::string PriceAnswer(Request& r, bool ok, const std::string& contract) {
    std::string price = r.sim.Price(contract);
    if (price.empty()) return Error("unknown contract: " + contract);
    if (!ok) return Error("bad price for " + contract + ": " + r.args.back());
    return Ok(price);
}

// Declared ahead because the table has a row that points to Help, while Help itself reads the
// table.
std::string Help(Request& r);

std::string Quit(Request& r) {
    // Just raises the flag. The answer still goes back to the caller, who can send it before
    // closing.
    r.close = true;
    return Ok("bye");
}

std::string Ports(Request& r) {
    return Ok("ssm " + std::to_string(r.sim.Port(kSsm)) + " its " + std::to_string(r.sim.Port(kIts)) + " curr " +
              std::to_string(r.sim.Port(kCurr)) + " control " + std::to_string(r.sim.ControlPort()));
}

std::string Price(Request& r) {
    const std::string& contract = r.args[0];
    // With one argument the left side is already true, so SetPrice is not called and the command
    // is a plain query.
    bool ok = r.args.size() == 1 || r.sim.SetPrice(contract, r.args[1]);
    return PriceAnswer(r, ok, contract);
}

std::string Move(Request& r) {
    int64_t ticks = 0;
    std::string answer;
    if (!Arg(r, 1, "TICKS", -1000000, 1000000, 0, ticks, answer)) return answer;
    // The contract is not checked before the move; PriceAnswer finds an unknown one afterwards by
    // its empty price.
    r.sim.MovePrice(r.args[0], ticks);
    return PriceAnswer(r, true, r.args[0]);
}

std::string Step(Request& r) {
    return WithNumber(r, "N", 1, 100000, 1, [&](int64_t steps) { r.sim.StepMarket(static_cast<int>(steps)); });
}

std::string Liquidity(Request& r) {
    int64_t lots = 0;
    std::string answer;
    // SetLiquidity gives no result to look at here, so the contract is tested first, by whether it
    // has a price.
    if (r.sim.Price(r.args[0]).empty()) return Error("unknown contract: " + r.args[0]);
    if (!Arg(r, 1, "LOTS", 0, 1000000, 0, lots, answer)) return answer;
    r.sim.SetLiquidity(r.args[0], lots);
    return Ok();
}

std::string Clock(Request& r) {
    int64_t stamp = 0;
    if (!SimText::ParseInt(r.args[0], stamp) || !r.sim.SetClock(stamp))
        return Error("bad stamp: " + r.args[0] + " (YYYYMMDDHHMMSS)");
    // Answers with the time read back from the simulator, not with the typed stamp.
    return Ok(std::to_string(r.sim.Clock()));
}

std::string Advance(Request& r) {
    int64_t seconds = 0;
    std::string answer;
    // The upper bound is 3650 days of 86400 seconds. Negative values are refused, so the command
    // cannot turn the clock back.
    if (!Arg(r, 0, "SECONDS", 0, 315360000, 0, seconds, answer)) return answer;
    r.sim.AdvanceClock(seconds);
    return Ok(std::to_string(r.sim.Clock()));
}

std::string Fill(Request& r) {
    int64_t lots = 0;
    std::string answer;
    if (!Arg(r, 1, "LOTS", 1, 1000000, 0, lots, answer)) return answer;
    std::string error;
    // Missing lots go on as 0 and a missing price as "". The arguments go by position, so a price
    // can be given only together with the lots.
    if (!r.sim.FillOrder(r.args[0], lots, r.args.size() > 2 ? r.args[2] : "", &error)) return Error(error);
    Simulator::OrderState state;
    // Read after the fill, so the answer carries the new status and filled lots.
    r.sim.OrderDetails(r.args[0], state);
    return Ok(StateText(state, false));
}

std::string Cancel(Request& r) {
    std::string error;
    if (!r.sim.CancelOrder(r.args[0], &error)) return Error(error);
    Simulator::OrderState state;
    r.sim.OrderDetails(r.args[0], state);
    return Ok(std::string(1, state.status));
}

std::string Status(Request& r) {
    Simulator::OrderState state;
    // Here the lookup itself tells whether the order exists; Fill and Cancel learn that from the
    // call that changes it.
    if (!r.sim.OrderDetails(r.args[0], state)) return Error("unknown order: " + r.args[0]);
    return Ok(StateText(state, true));
}

// The account name is not checked here, so an empty list is answered with "ok" and not with an
// error.
std::string Orders(Request& r) { return Ok(Join(r.sim.OrdersOf(r.args[0]))); }

std::string Position(Request& r) { return Ok(std::to_string(r.sim.NetPosition(r.args[0], r.args[1]))); }

std::string Fills(Request& r) {
    const std::vector<std::string> fills = r.sim.FillsOf(r.args[0]);
    // The count comes first and each fill follows a comma, so a fill may contain blanks: two fills
    // read "ok 2, FILL, FILL".
    std::string text = std::to_string(fills.size());
    for (const std::string& fill : fills) text += ", " + fill;
    return Ok(text);
}

std::string Money(Request& r) {
    AccountFigures f;
    if (!r.sim.Money(r.args[0], r.args[1], f)) return Error("unknown account or currency: " + Join(r.args));
    // Each figure follows its own numeric tag, so a script can look a value up by tag and need not
    // count places.
    return Ok("155 " + f.tradingLimit + " 156 " + f.balance + " 185 " + f.marginInUse + " 186 " + f.unrealised +
              " 604 " + f.realised + " 606 " + f.commission + " 607 " + f.equity + " 468 " + f.webTradingLimit +
              " 996 " + f.creditLimit);
}

std::string Kick(Request& r) { return r.sim.Kick(r.args[0]) ? Ok() : Error(r.args[0] + " is not logged in"); }

std::string Connections(Request& r) { return Ok(std::to_string(r.sim.Connections(r.server))); }

std::string CloseAll(Request& r, bool reset) {
    // Counted before the call, because afterwards the closed connections could no longer be
    // counted.
    size_t count = r.sim.Connections(r.server);
    reset ? r.sim.ResetConnections(r.server) : r.sim.CloseConnections(r.server);
    return Ok(std::to_string(count));
}
std::string Close(Request& r) { return CloseAll(r, false); }
std::string Reset(Request& r) { return CloseAll(r, true); }

std::string CloseAfterReply(Request& r) {
    return Done([&] { r.sim.CloseAfterNextReply(r.server); });
}

std::string ResetAfterReply(Request& r) {
    return Done([&] { r.sim.ResetAfterNextReply(r.server); });
}

// Collects all positions before it calls the simulator, so one bad position leaves the earlier
// setting in force. The row allows 65 words with SERVER, which makes at most 64 positions.
std::string SplitAt(Request& r) {
    std::vector<uint64_t> positions;
    for (size_t i = 0; i < r.args.size(); ++i) {
        int64_t at = 0;
        std::string answer;
        // Positions start at 1, since a cut at 0 would split off nothing. The shift needs the
        // 64-bit literal, as a plain int is too narrow for 48 places.
        if (!Arg(r, i, "POS", 1, int64_t{1} << 48, 0, at, answer)) return answer;
        positions.push_back(static_cast<uint64_t>(at));
    }
    r.sim.SplitAt(r.server, positions);
    return Ok();
}

std::string SplitEvery(Request& r) {
    return WithNumber(r, "BYTES", 0, kMaxBytes, 0,
                      [&](int64_t n) { r.sim.SplitEvery(r.server, static_cast<size_t>(n)); });
}

std::string Delay(Request& r) {
    return WithNumber(r, "MS", 0, kMaxMs, 0, [&](int64_t ms) { r.sim.DelayReplies(r.server, static_cast<int>(ms)); });
}

std::string Pause(Request& r) {
    return Done([&] { r.sim.PauseReplies(r.server, true); });
}

std::string Resume(Request& r) {
    return Done([&] { r.sim.PauseReplies(r.server, false); });
}

std::string Mute(Request& r) {
    return Done([&] { r.sim.SetMuted(r.server, true); });
}

std::string Unmute(Request& r) {
    return Done([&] { r.sim.SetMuted(r.server, false); });
}

std::string Fail(Request& r) {
    int64_t code = 0;
    std::string answer;
    if (!Arg(r, 0, "CODE", 0, 99999, 0, code, answer)) return answer;
    // "*" and a missing verb both become "". To give a text without choosing a verb the "*" must
    // be written: "fail its 147 * no money left" yields code 147, an empty verb and the text "no
    // money left".
    std::string verb = r.args.size() > 1 && r.args[1] != "*" ? r.args[1] : "";
    std::string text = r.args.size() > 2 ? r.args[2] : "rejected by the simulator";
    r.sim.FailNext(r.server, static_cast<int>(code), text, verb);
    return Ok();
}

std::string Garbage(Request& r) {
    return WithNumber(r, "BYTES", 1, kMaxBytes, 0,
                      [&](int64_t n) { r.sim.SendGarbage(r.server, static_cast<size_t>(n)); });
}

std::string Overlong(Request& r) {
    return WithNumber(r, "BYTES", 1, kMaxBytes, 0,
                      [&](int64_t n) { r.sim.SendOverlongLine(r.server, static_cast<size_t>(n)); });
}

std::string Unknown(Request& r) {
    return Done([&] { r.sim.SendUnknownMessage(r.server); });
}

// The text is the rest of the line with its inner blanks kept, and its escapes are decoded before
// anything is sent, so a bad escape sends nothing.
std::string SendText(Request& r, bool raw) {
    std::string bytes;
    std::string error;
    if (!ControlCommands::DecodeEscapes(r.args[0], bytes, error)) return Error(error);
    if (raw) {
        r.sim.SendRaw(r.server, bytes);
    } else {
        // Looks at the decoded bytes, so a typed \r\n at the end counts and is not doubled. The
        // size test comes first because size() - 2 would wrap for shorter texts and make compare
        // throw.
        if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) bytes += "\r\n";
        r.sim.SendMessage(r.server, bytes);
    }
    return Ok();
}
std::string Send(Request& r) { return SendText(r, false); }
std::string SendRaw(Request& r) { return SendText(r, true); }

std::string Clear(Request& r) {
    return Done([&] { r.sim.ClearFaults(r.server); });
}

// Without an argument the prefix is empty, which places no condition on the line. The prefix is a
// single word, so it cannot contain a blank.
std::string Traffic(Request& r, bool sent) {
    std::string prefix = r.args.empty() ? "" : r.args[0];
    std::string latest;
    size_t count = sent ? r.sim.CountSent(r.server, prefix, &latest) : r.sim.CountReceived(r.server, prefix, &latest);
    // The latest line is added only when something was counted, so no match reads "ok 0".
    return Ok(std::to_string(count) + (count ? " " + latest : ""));
}
std::string Received(Request& r) { return Traffic(r, false); }
std::string Sent(Request& r) { return Traffic(r, true); }

std::string ClearTraffic(Request& r) {
    return Done([&] { r.sim.ClearTraffic(); });
}

// Reads or sets one of the broker's limits: `value` gives the current setting as text, `set`
// takes the argument at `at` when there is one.
template <typename Read, typename Set>
std::string LimitSetting(Request& r, size_t at, Read&& value, Set&& set) {
    // Works on a copy and writes the whole set back. The other limits keep their values, and a
    // refused argument leaves the simulator untouched because the copy is dropped.
    BrokerLimits limits = r.sim.Limits();
    if (at < r.args.size()) {
        std::string answer;
        if (!set(limits, r.args[at], answer)) return answer;
        r.sim.SetLimits(limits);
    }
    return Ok(value(limits));
}

std::string CreditCheck(Request& r) {
    return LimitSetting(
        r, 0, [](const BrokerLimits& limits) { return std::string(limits.creditCheck ? "on" : "off"); },
        [](BrokerLimits& limits, const std::string& word, std::string& answer) {
            // Lowered for the comparison, so "ON" works too; the error quotes the word as it was
            // typed.
            const std::string value = SimText::Lower(word);
            if (value != "on" && value != "off") {
                answer = Error("bad setting: " + word + " (on or off)");
                return false;
            }
            limits.creditCheck = value == "on";
            return true;
        });
}

std::string MaxOrder(Request& r) {
    return LimitSetting(
        r, 0, [](const BrokerLimits& limits) { return std::to_string(limits.maxOrderLots); },
        [&r](BrokerLimits& limits, const std::string&, std::string& answer) {
            // Arg reads the same word again by its index, which gives the usual range check and
            // message. It may write a refused number into maxOrderLots, but that is LimitSetting's
            // copy, which is not stored when this returns false. The fallback cannot occur, since
            // `set` is called only when the word is there.
            return Arg(r, 0, "LOTS", 0, 1000000, 0, limits.maxOrderLots, answer);
        });
}

std::string PositionLimit(Request& r) {
    const std::string& contract = r.args[0];
    if (r.sim.Price(contract).empty()) return Error("unknown contract: " + contract);
    return LimitSetting(
        r, 1, [&](const BrokerLimits& limits) { return std::to_string(limits.PositionLimit(contract)); },
        [&](BrokerLimits& limits, const std::string&, std::string& answer) {
            int64_t lots = 0;
            if (!Arg(r, 1, "LOTS", 0, 1000000, 0, lots, answer)) return false;
            // As with --position-limit, 0 removes the entry and stores no zero.
            if (lots == 0) {
                limits.positionLimits.erase(contract);
            } else {
                limits.positionLimits[contract] = lots;
            }
            return true;
        });
}

std::string Restart(Request& r) {
    return WithNumber(r, "MS", 0, kMaxMs, 0, [&](int64_t ms) { r.sim.Restart(static_cast<int>(ms)); });
}

// clang-format off
const Command kCommands[] = {
    {"help", "help [COMMAND]", "the command names, or one command's usage", 0, 1, false, false, Help},
    {"quit", "quit", "closes this control connection", 0, 0, false, false, Quit},
    {"ports", "ports", "the listening ports", 0, 0, false, false, Ports},
    {"price", "price CONTRACT [PRICE]", "the last price, or sets it and runs the order rules", 1, 2, false, false, Price},
    {"move", "move CONTRACT TICKS", "moves the last price by whole ticks", 2, 2, false, false, Move},
    {"step", "step [N]", "N steps of the random walk", 0, 1, false, false, Step},
    {"liquidity", "liquidity CONTRACT LOTS", "at most LOTS lots per order and market event (0 = no cap)", 2, 2, false, false, Liquidity},
    {"clock", "clock STAMP", "hand-sets the clock (YYYYMMDDHHMMSS)", 1, 1, false, false, Clock},
    {"advance", "advance SECONDS", "moves the hand-set clock forward", 1, 1, false, false, Advance},
    {"fill", "fill ORDER [LOTS [PRICE]]", "fills a live order now, whatever the market", 1, 3, false, false, Fill},
    {"cancel", "cancel ORDER", "cancels a live order", 1, 1, false, false, Cancel},
    {"status", "status ORDER", "status, filled lots and quantity of an order", 1, 1, false, false, Status},
    {"orders", "orders ACCOUNT", "the account's order numbers", 1, 1, false, false, Orders},
    {"position", "position ACCOUNT CONTRACT", "the net position", 2, 2, false, false, Position},
    {"credit-check", "credit-check [on|off]", "refuses orders that cost more than the trading limit (147)", 0, 1, false, false, CreditCheck},
    {"max-order", "max-order [LOTS]", "the most lots one order may carry (148; 0 = no maximum)", 0, 1, false, false, MaxOrder},
    {"position-limit", "position-limit CONTRACT [LOTS]", "the largest net position an order may reach (149; 0 = none)", 1, 2, false, false, PositionLimit},
    {"fills", "fills ACCOUNT", "the account's fills of the day", 1, 1, false, false, Fills},
    {"money", "money ACCOUNT CURRENCY", "the figures of one currency of the account", 2, 2, false, false, Money},
    {"kick", "kick USER", "ends the user's session as a second login would", 1, 1, false, false, Kick},
    {"connections", "connections SERVER", "the open client connections", 1, 1, true, false, Connections},
    {"close", "close SERVER", "closes every connection of the server", 1, 1, true, false, Close},
    {"reset", "reset SERVER", "resets every connection of the server", 1, 1, true, false, Reset},
    {"close-after-reply", "close-after-reply SERVER", "closes right after the next reply", 1, 1, true, false, CloseAfterReply},
    {"reset-after-reply", "reset-after-reply SERVER", "resets right after the next reply", 1, 1, true, false, ResetAfterReply},
    {"split-at", "split-at SERVER POS [POS ...]", "cuts the outgoing stream at those byte offsets", 2, 65, true, false, SplitAt},
    {"split-every", "split-every SERVER BYTES", "every later write carries at most BYTES bytes", 2, 2, true, false, SplitEvery},
    {"delay", "delay SERVER MS", "holds every reply back for MS", 2, 2, true, false, Delay},
    {"pause", "pause SERVER", "holds every reply and push until resume", 1, 1, true, false, Pause},
    {"resume", "resume SERVER", "sends what pause held, then goes on", 1, 1, true, false, Resume},
    {"mute", "mute SERVER", "requests recorded, not answered; pushes dropped", 1, 1, true, false, Mute},
    {"unmute", "unmute SERVER", "answers again", 1, 1, true, false, Unmute},
    {"fail", "fail SERVER CODE [VERB [TEXT]]", "the next request with that verb (* = any) gets error CODE", 2, 4, true, true, Fail},
    {"garbage", "garbage SERVER BYTES", "seeded random bytes, then CR LF", 2, 2, true, false, Garbage},
    {"overlong", "overlong SERVER BYTES", "an overlong update line of BYTES bytes", 2, 2, true, false, Overlong},
    {"unknown", "unknown SERVER", "a message of an unknown kind", 1, 1, true, false, Unknown},
    {"send", "send SERVER TEXT", "TEXT as server messages, to every connection", 2, 2, true, true, Send},
    {"send-raw", "send-raw SERVER TEXT", "TEXT as bytes on the wire, to every connection", 2, 2, true, true, SendRaw},
    {"clear", "clear SERVER", "ends every fault of the server", 1, 1, true, false, Clear},
    {"received", "received SERVER [PREFIX]", "count and latest of the request lines kept", 1, 2, true, false, Received},
    {"sent", "sent SERVER [PREFIX]", "count and latest of the messages sent", 1, 2, true, false, Sent},
    {"clear-traffic", "clear-traffic", "forgets the kept lines and messages", 0, 0, false, false, ClearTraffic},
    {"restart", "restart [MS]", "restarts the servers on the same ports, state kept", 0, 1, false, false, Restart},
};
// clang-format on

const Command* Find(const std::string& name) {
    // Compares exactly, so the caller lowers the word first and the table's names must be in lower
    // case. The returned pointer leads into the static table and stays valid.
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string Help(Request& r) {
    if (r.args.empty()) {
        std::vector<std::string> names;
        // The names appear in the order of the table.
        for (const Command& command : kCommands) names.emplace_back(command.name);
        return Ok(Join(names));
    }
    const Command* command = Find(SimText::Lower(r.args[0]));
    if (command == nullptr) return Error("unknown command: " + r.args[0]);
    return Ok(std::string(command->usage) + ": " + command->effect);
}

// Only space and tab divide words. A "\r" left at the end of the line would become part of the
// last word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off up to `limit` words; with `textLast` the last of them is the rest of the line.
std::vector<std::string> Words(const std::string& line, size_t from, size_t limit, bool textLast) {
    std::vector<std::string> words;
    size_t at = from;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size()) break;
        // `limit` has an effect only here. Without `textLast` every word is returned, however many
        // there are, and this lets Run notice surplus words and answer with the usage. For "send
        // its a  b" the limit is 2: after "its" one word is held, so the rest, "a  b", is taken
        // whole with both blanks.
        if (textLast && words.size() + 1 == limit) {
            words.push_back(line.substr(at));
            break;
        }
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

std::string ControlCommands::Run(Simulator& sim, const std::string& line, bool& close) {
    std::vector<std::string> head = Words(line, 0, 1, false);
    // An empty or blank line gets an empty answer and is no error.
    if (head.empty()) return "";
    const std::string name = SimText::Lower(head[0]);
    const Command* command = Find(name);
    if (command == nullptr) return Error("unknown command: " + head[0] + " (try help)");
    // The first word cannot occur earlier in the line than at its own start, so find lands on it.
    // The word is searched as typed, because `line` has not been lowered.
    size_t nameEnd = line.find(head[0]) + head[0].size();
    // The braces fill the fields in the order of their declaration, so a new field in Request has
    // to be matched here.
    Request request{sim, Words(line, nameEnd, command->maxArgs, command->textLast), -1, close};
    if (request.args.size() < command->minArgs || request.args.size() > command->maxArgs)
        return Error(std::string("usage: ") + command->usage);
    // Relies on the count check above: a row with serverFirst needs a minimum of at least 1, or
    // args[0] would read from an empty list.
    if (command->serverFirst) {
        const std::string server = SimText::Lower(request.args[0]);
        for (const NamedServer& named : kServers) {
            if (server == named.name) request.server = named.server;
        }
        if (request.server < 0) return Error("unknown server: " + request.args[0]);
        // After this, handlers count from the word behind SERVER: "delay its 50" leaves "50" as
        // args[0].
        request.args.erase(request.args.begin());
    }
    return command->run(request);
}

// Copies plain characters and replaces each escape by its byte. On failure `bytes` holds the part
// decoded so far and must not be used.
bool ControlCommands::DecodeEscapes(const std::string& text, std::string& bytes, std::string& error) {
    static const std::pair<char, char> kSimple[] = {{'r', '\r'}, {'n', '\n'}, {'t', '\t'}, {'\\', '\\'}};
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A backslash at the very end yields '\0' here, which matches no known letter nor 'x' and
        // so ends in the error below.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool known = false;
        for (const auto& [letter, byte] : kSimple) {
            if (next == letter) {
                bytes += byte;
                known = true;
            }
        }
        if (known) {
            // Steps onto the letter; the loop's own increment then moves past it.
            ++i;
            continue;
        }
        // The cast matters because isxdigit is undefined for a negative char, which a byte above
        // 127 can be.
        auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        // Takes exactly two digits, so "\x414" gives 'A' and then a plain '4'. The length test
        // keeps both reads inside the text, and stoi sees nothing but hexadecimal digits, so it
        // cannot throw.
        if (next == 'x' && i + 3 < text.size() && hex(text[i + 2]) && hex(text[i + 3])) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // For "\x0D" at index 0 this moves to 3, the last digit, and the loop goes on at 4.
            i += 3;
            continue;
        }
        // The position counts from 1 and names the backslash: "ab\q" fails at byte 3.
        error = "bad escape at byte " + std::to_string(i + 1) + " (\\r \\n \\t \\\\ \\xHH)";
        return false;
    }
    return true;
}

}  // namespace kxsim
