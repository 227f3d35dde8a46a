/*
 * Plays a script against an engine that talks to a simulator of the broker's servers. Run starts
 * the simulator, then the engine, and passes the steps in order through the table in Handlers to
 * methods that return an empty string on success or a failure text, which ends the run. The action
 * made by Login, Do or Block stays in last_ for a later Result, and cursor_ holds for each server
 * how far Received has read. Wait, Received and SimOrder poll with a time limit, because replies
 * arrive asynchronously. After puts server-side steps on threads, which the destructor joins.
 */
#include "tests/acceptance/ScriptRunner.h"

#include <chrono>
#include <thread>

#include "tests/acceptance/ActionTable.h"
#include "tests/acceptance/HostQueries.h"
#include "tests/acceptance/LinePattern.h"
#include "tests/acceptance/StepText.h"
#include "tests/support/SimBooks.h"

namespace kxaccept {
namespace {

// Generous bounds: the suite also runs under the sanitizers on small machines. A passing step
// returns as soon as its condition holds.
constexpr int kWaitMs = 8000;
// How long a "not-received" step lets the engine and the servers settle before it looks.
constexpr int kQuietMs = 300;
constexpr const char* kHost = "127.0.0.1";

// Checks the condition first and sleeps only while it is false, so one that already holds costs no
// wait. After the deadline it is checked once more, so a change during the last sleep still
// counts. Callers let the condition write its latest failure text or value into a captured
// variable, which then describes the final check.
bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Joins the words from an index on with single blanks: {"its", "AB", "CD"} from 1 gives "AB CD".
// An index past the end gives an empty string.
std::string Joined(const std::vector<std::string>& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
    return text;
}

// The fallback is for a word that is missing; a word that is there is parsed.
long long NumberOr(const std::vector<std::string>& words, size_t at, long long fallback) {
    return at < words.size() ? std::stoll(words[at]) : fallback;
}

}  // namespace

// The cipher choice has to reach both ends: it selects the simulator's options here and the
// argument of the engine's Start in Run. Neither side is started yet.
ScriptRunner::ScriptRunner(bool cipher)
    : cipher_(cipher), sim_(kxtest::SimOptionsFor(cipher)), engine_(std::make_unique<CKestrix>()) {}

ScriptRunner::~ScriptRunner() {
    // The threads made by After use sim_ through this object, so they have to finish before any
    // member goes. A delay that is still running is waited out here.
    for (std::thread& thread : later_) thread.join();
    engine_.reset();  // the engine's connections end before the servers do
    sim_.Stop();
}

// Maps the command word to its method. A new command needs an entry here, and one in the table
// inside After as well if it may run delayed.
const std::map<std::string, ScriptRunner::Handler>& ScriptRunner::Handlers() {
    static const std::map<std::string, Handler> handlers = {
        {"login", &ScriptRunner::Login},
        {"logout", &ScriptRunner::Logout},
        {"do", &ScriptRunner::Do},
        {"block", &ScriptRunner::Block},
        {"result", &ScriptRunner::Result},
        {"get", &ScriptRunner::Get},
        {"wait", &ScriptRunner::Wait},
        {"received", &ScriptRunner::Received},
        {"not-received", &ScriptRunner::NotReceived},
        {"send", &ScriptRunner::Send},
        {"send-raw", &ScriptRunner::SendRaw},
        {"fault", &ScriptRunner::Fault},
        {"market", &ScriptRunner::Market},
        {"sim", &ScriptRunner::SimOrder},
        {"engine", &ScriptRunner::Engine},
        {"pause", &ScriptRunner::Pause},
        {"after", &ScriptRunner::After},
    };
    return handlers;
}

// Returns an empty string when the steps passed, else the first failure with the line and text of
// its step, such as "12: do AddOrder tag0=FUTA: DoAction returned 0". Later steps are not run,
// since they build on the state the failed one should have left.
std::string ScriptRunner::Run(const Script& script) {
    std::string error;
    if (!sim_.Start(&error)) return "the simulator did not start: " + error;
    if (engine_->Start(cipher_ ? 1 : 0) != 1) return "the engine did not start";
    for (const Step& step : script.steps) {
        auto handler = Handlers().find(step.command);
        std::string failure =
            handler == Handlers().end() ? "unknown command '" + step.command + "'" : (this->*(handler->second))(step);
        if (!failure.empty()) return std::to_string(step.line) + ": " + step.command + " " + step.rest + ": " + failure;
    }
    return {};
}

std::string ScriptRunner::Login(const Step& step) {
    // A result of 1 is expected unless the step ends in "-> n", which lets a script check a login
    // that must fail.
    int expected = 1;
    bool valid = false;
    std::vector<std::string> words = WithoutExpected(step.words, expected, valid);
    if (!valid || words.size() < 2) return "usage: login <user> <password> [curr|nocurr] [-> n]";
    auto action = std::make_unique<CAction_CreatSession>();
    action->m_userId = words[0].c_str();
    action->m_password = words[1].c_str();
    // The third server is used unless the third word is exactly "nocurr"; the engine then gets an
    // empty host and port 0 for it.
    const bool curr = words.size() < 3 || words[2] != "nocurr";
    const int result = engine_->Login(*action, kHost, sim_.Port(kxsim::kSsm), kHost, sim_.Port(kxsim::kIts),
                                      curr ? kHost : "", curr ? sim_.Port(kxsim::kCurr) : 0);
    // Kept so that a "result" step can read the fields of the login action. It replaces the action
    // of an earlier step.
    last_ = std::move(action);
    if (result != expected) return "returned " + std::to_string(result) + ", expected " + std::to_string(expected);
    return {};
}

std::string ScriptRunner::Logout(const Step& step) {
    int expected = 1;
    bool valid = false;
    WithoutExpected(step.words, expected, valid);
    if (!valid) return "usage: logout [-> n]";
    // The identifiers come from the engine's own session, so a script does not have to know values
    // generated at login. The action is a local and last_ stays as it was, so "result" still
    // refers to the action before the logout.
    USER_QX_DATA::session session;
    engine_->GetSession(session);
    CAction_TerminateSession action;
    action.m_sessionId = session.sessionId;
    action.m_userId = session.userId;
    const int result = engine_->LogOut(action);
    return result == expected ? "" : "returned " + std::to_string(result);
}

// Shared by Do and Block: builds the action in last_ and sets its fields, but does not run it. It
// returns a failure text or an empty string, and passes the result to expect back through
// expected, which keeps the caller's 1 when the step names none.
std::string ScriptRunner::MakeAction(const Step& step, int& expected) {
    bool valid = false;
    std::vector<std::string> words = WithoutExpected(step.words, expected, valid);
    if (!valid || words.empty()) return "usage: " + step.command + " <Action> [field=value...] [-> n]";
    last_ = ActionTable::Make(words[0]);
    if (!last_) return "unknown action " + words[0];
    for (size_t i = 1; i < words.size(); ++i) {
        // Only the first "=" separates, so the value may contain more of them: "a=b=c" sets field
        // a to "b=c".
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos) return "not a field=value: " + words[i];
        const std::string field = words[i].substr(0, equals);
        if (!ActionTable::Set(*last_, field, Unescaped(words[i].substr(equals + 1))))
            return "cannot set " + field + " of " + words[0];
    }
    return {};
}

std::string ScriptRunner::Do(const Step& step) {
    int expected = 1;
    if (std::string failure = MakeAction(step, expected); !failure.empty()) return failure;
    // The engine works on the object in last_ itself, so a later "result" step reads the same
    // action that was passed in.
    const int result = engine_->DoAction(*last_);
    return result == expected ? "" : "DoAction returned " + std::to_string(result);
}

std::string ScriptRunner::Block(const Step& step) {
    int expected = 1;
    if (std::string failure = MakeAction(step, expected); !failure.empty()) return failure;
    const int result = engine_->DoBlockAction(*last_);
    return result == expected ? "" : "DoBlockAction returned " + std::to_string(result);
}

// Compares one field of the action in last_ once, without polling, so it has to follow a login, do
// or block step.
std::string ScriptRunner::Result(const Step& step) {
    Comparison comparison = ParseComparison(step.words);
    if (!comparison.valid || comparison.subject.size() != 1) return "usage: result <field> <op> <value>";
    if (!last_) return "no action yet";
    std::string actual;
    if (!ActionTable::Get(*last_, comparison.subject[0], actual)) return "no field " + comparison.subject[0];
    return Holds(actual, comparison.op, comparison.value) ? "" : "is '" + actual + "'";
}

// Splits the step into a query, an operator and a value, and compares once. Wait recognises
// hopeless checks by the "usage" and "bad query" texts at the start of the failure, so changing
// either text here means changing it there.
std::string ScriptRunner::CheckQuery(const Step& step) {
    Comparison comparison = ParseComparison(step.words);
    if (!comparison.valid) return "usage: " + step.command + " <query> [args] <op> <value>";
    std::string actual;
    const std::vector<std::string> args(comparison.subject.begin() + 1, comparison.subject.end());
    if (!HostQueries::Read(*engine_, comparison.subject[0], args, actual)) return "bad query: " + actual;
    return Holds(actual, comparison.op, comparison.value) ? "" : "is '" + actual + "'";
}

std::string ScriptRunner::Get(const Step& step) { return CheckQuery(step); }

std::string ScriptRunner::Wait(const Step& step) {
    std::string failure;
    PollUntil(
        [&] {
            // Polling ends when the comparison holds, or at once when the step itself is wrong,
            // since waiting cannot mend a misspelt query. A row that has not arrived gives "is
            // 'none'", which has neither prefix, so the wait goes on.
            return (failure = CheckQuery(step)).empty() || failure.rfind("bad query", 0) == 0 ||
                   failure.rfind("usage", 0) == 0;
        },
        kWaitMs);
    return failure.empty() ? "" : failure + " after " + std::to_string(kWaitMs) + " ms";
}

// Searches the server's lines from its cursor on and returns an empty string on a match. With
// advance set, the cursor moves behind the matched line, and lines skipped on the way are out of
// reach later: with A, B and C received, finding B moves the cursor from 0 to 2, so A no longer
// matches but C does. Without a match the cursor stays and the text lists the lines that were
// searched.
std::string ScriptRunner::FindReceived(int server, const std::string& pattern, bool advance) {
    const std::vector<std::string> lines = sim_.Received(server);
    for (size_t i = cursor_[static_cast<size_t>(server)]; i < lines.size(); ++i) {
        if (!MatchesPattern(pattern, lines[i])) continue;
        if (advance) cursor_[static_cast<size_t>(server)] = i + 1;
        return {};
    }
    std::string seen;
    for (size_t i = cursor_[static_cast<size_t>(server)]; i < lines.size(); ++i) seen += "\n    " + lines[i];
    return "not received; lines after the last match:" + (seen.empty() ? std::string(" none") : seen);
}

std::string ScriptRunner::Received(const Step& step) {
    const int server = step.words.empty() ? -1 : ServerId(step.words[0]);
    if (server < 0 || step.words.size() < 2) return "usage: received <ssm|its|curr> <pattern>";
    // The pattern is rebuilt from the words, so a run of blanks in the script reaches the matcher
    // as a single blank.
    const std::string pattern = Joined(step.words, 1);
    std::string failure;
    // Each try fetches the received lines afresh, so a line that comes in while waiting is found.
    PollUntil([&] { return (failure = FindReceived(server, pattern, true)).empty(); }, kWaitMs);
    return failure;
}

std::string ScriptRunner::NotReceived(const Step& step) {
    const int server = step.words.empty() ? -1 : ServerId(step.words[0]);
    if (server < 0 || step.words.size() < 2) return "usage: not-received <ssm|its|curr> <pattern>";
    // Absence cannot be waited for, so the step gives late lines time to arrive and then looks
    // once. Looking right away could pass before an unwanted line came in.
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    // An empty text means a match, which is the failure here. The cursor is not advanced, and only
    // lines after the last "received" match count.
    return FindReceived(server, Joined(step.words, 1), false).empty() ? "received after all" : "";
}

std::string ScriptRunner::Send(const Step& step) {
    const int server = step.words.empty() ? -1 : ServerId(step.words[0]);
    if (server < 0 || step.words.size() < 2) return "usage: send <ssm|its|curr> <message>";
    // The message is cut from rest and not joined from the words, so its inner blanks survive. The
    // one character after the server name is dropped: "its  A" sends " A" with its leading blank.
    // The line end is added here, so scripts leave it out.
    sim_.SendRaw(server, Unescaped(step.rest.substr(step.words[0].size() + 1)) + "\r\n");
    return {};
}

std::string ScriptRunner::SendRaw(const Step& step) {
    const int server = step.words.empty() ? -1 : ServerId(step.words[0]);
    if (server < 0 || step.words.size() < 2) return "usage: send-raw <ssm|its|curr> <bytes>";
    // No line end is added, so consecutive steps can send one protocol line in pieces.
    sim_.SendRaw(server, Unescaped(step.rest.substr(step.words[0].size() + 1)));
    return {};
}

std::string ScriptRunner::Fault(const Step& step) {
    const int server = step.words.empty() ? -1 : ServerId(step.words[0]);
    if (server < 0 || step.words.size() < 2) return "usage: fault <ssm|its|curr> <fault> [args]";
    using Action = std::function<void(kxsim::Simulator&, int, const std::vector<std::string>&)>;
    // The handlers get the full word list: w[0] is the server, w[1] the fault, and arguments start
    // at w[2]. A "mute" step without a further word mutes, and only "off" undoes it.
    static const std::map<std::string, Action> faults = {
        {"split-at",
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>& w) {
             // Takes as many offsets as the step lists, in their written order: "its split-at 5
             // 20" passes 5 and 20.
             std::vector<uint64_t> at;
             for (size_t i = 2; i < w.size(); ++i) at.push_back(std::stoull(w[i]));
             sim.SplitAt(id, at);
         }},
        {"split-every",
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>& w) {
             sim.SplitEvery(id, static_cast<size_t>(NumberOr(w, 2, 1)), static_cast<int>(NumberOr(w, 3, 5)));
         }},
        {"delay", [](kxsim::Simulator& sim, int id,
                     const std::vector<std::string>& w) { sim.DelayReplies(id, static_cast<int>(NumberOr(w, 2, 0))); }},
        {"close", [](kxsim::Simulator& sim, int id, const std::vector<std::string>&) { sim.CloseConnections(id); }},
        {"reset", [](kxsim::Simulator& sim, int id, const std::vector<std::string>&) { sim.ResetConnections(id); }},
        {"close-after-reply",
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>&) { sim.CloseAfterNextReply(id); }},
        {"reset-after-reply",
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>&) { sim.ResetAfterNextReply(id); }},
        {"garbage",
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>& w) {
             sim.SendGarbage(id, static_cast<size_t>(NumberOr(w, 2, 64)));
         }},
        {"overlong",
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>& w) {
             sim.SendOverlongLine(id, static_cast<size_t>(NumberOr(w, 2, 100000)));
         }},
        {"unknown", [](kxsim::Simulator& sim, int id, const std::vector<std::string>&) { sim.SendUnknownMessage(id); }},
        {"fail-next",  // fail-next <code> <verb|-> <text...>
         [](kxsim::Simulator& sim, int id, const std::vector<std::string>& w) {
             // The text starts at the fifth word, so the verb's place must be filled, with "-" for
             // no verb: "its fail-next 7 - No margin" gives code 7, text "No margin" and an empty
             // verb.
             sim.FailNext(id, static_cast<int>(NumberOr(w, 2, 100)), Joined(w, 4),
                          w.size() > 3 && w[3] != "-" ? w[3] : "");
         }},
        {"mute", [](kxsim::Simulator& sim, int id,
                    const std::vector<std::string>& w) { sim.SetMuted(id, w.size() < 3 || w[2] != "off"); }},
        {"clear", [](kxsim::Simulator& sim, int id, const std::vector<std::string>&) { sim.ClearFaults(id); }},
    };
    auto fault = faults.find(step.words[1]);
    if (fault == faults.end()) return "unknown fault " + step.words[1];
    fault->second(sim_, server, step.words);
    return {};
}

std::string ScriptRunner::Market(const Step& step) {
    const std::vector<std::string>& w = step.words;
    if (w.empty()) return "usage: market <price|step|liquidity|clock|advance|kick> ...";
    // The word count is part of the match, so a known command with too few or too many words ends
    // at "unknown market command". Price and clock report a refusal; the other commands use the
    // comma operator to make the call and return an empty string.
    if (w[0] == "price" && w.size() == 3) return sim_.SetPrice(w[1], w[2]) ? "" : "price refused";
    if (w[0] == "step" && w.size() == 2) return sim_.StepMarket(std::stoi(w[1])), "";
    if (w[0] == "liquidity" && w.size() == 3) return sim_.SetLiquidity(w[1], std::stoll(w[2])), "";
    if (w[0] == "clock" && w.size() == 2) return sim_.SetClock(std::stoll(w[1])) ? "" : "clock refused";
    if (w[0] == "advance" && w.size() == 2) return sim_.AdvanceClock(std::stoll(w[1])), "";
    if (w[0] == "kick" && w.size() == 2) return sim_.Kick(w[1]), "";
    return "unknown market command";
}

// Checks state on the servers' side, not what the engine reports. It polls, because a request the
// engine has sent may not have been handled yet.
std::string ScriptRunner::SimOrder(const Step& step) {
    Comparison comparison = ParseComparison(step.words);
    const std::vector<std::string>& s = comparison.subject;
    std::function<std::string()> read;
    // The subject's first word is read only after valid has been tested, here as in CheckQuery, so
    // a valid comparison must have at least one subject word.
    if (comparison.valid && s[0] == "order" && s.size() == 2) {
        read = [&] { return sim_.OrderStatus(s[1]); };
    } else if (comparison.valid && s[0] == "net" && s.size() == 3) {
        read = [&] { return std::to_string(sim_.NetPosition(s[1], s[2])); };
    } else if (comparison.valid && s[0] == "connections" && s.size() == 2 && ServerId(s[1]) >= 0) {
        read = [&] { return std::to_string(sim_.Connections(ServerId(s[1]))); };
    } else {
        return "usage: sim <order NO | net ACCOUNT CONTRACT | connections SERVER> <op> <value>";
    }
    std::string actual;
    // The value is stored inside the condition, so the failure text shows the one read last.
    if (PollUntil([&] { return Holds(actual = read(), comparison.op, comparison.value); }, kWaitMs)) return {};
    return "is '" + actual + "'";
}

// Calls the engine directly, as a host would, outside any action. These calls have no result to
// check, so their effect has to be seen through later steps.
std::string ScriptRunner::Engine(const Step& step) {
    const std::vector<std::string>& w = step.words;
    if (w.size() == 1 && w[0] == "stopnet") return engine_->StopNet(), "";
    if (w.size() == 1 && w[0] == "clean-error") return engine_->CleanError(), "";
    if (w.size() == 1 && w[0] == "close-ssm") return engine_->CloseSSMsock(), "";
    if (w.size() == 2 && w[0] == "timeout") return engine_->SetTimeOut(std::stoi(w[1])), "";
    return "usage: engine <stopnet | clean-error | close-ssm | timeout MS>";
}

std::string ScriptRunner::Pause(const Step& step) {
    if (step.words.size() != 1) return "usage: pause <ms>";
    // Sleeps on the script's own thread; steps scheduled with "after" keep their time meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.words[0])));
    return {};
}

std::string ScriptRunner::After(const Step& step) {
    // Only steps that work on sim_ alone may run delayed. The others use the engine, last_ or
    // cursor_, which the script's thread uses at the same time without a lock.
    static const std::map<std::string, Handler> serverSide = {{"send", &ScriptRunner::Send},
                                                              {"send-raw", &ScriptRunner::SendRaw},
                                                              {"fault", &ScriptRunner::Fault},
                                                              {"market", &ScriptRunner::Market}};
    if (step.words.size() < 2) return "usage: after <ms> <send|send-raw|fault|market> ...";
    const int delayMs = std::stoi(step.words[0]);
    // Cuts the nested step out of the original text to keep its blanks. The search starts behind
    // the delay: in "200 send its X" it starts at 3, finds "send" at 4 and yields "send its X".
    const std::string nested = step.rest.substr(step.rest.find(step.words[1], step.words[0].size()));
    // Parsing again gives the nested step its own command, words and rest, as the handlers expect
    // them.
    std::vector<Step> steps = Script::Parse(nested);
    if (steps.size() != 1 || !serverSide.count(steps[0].command)) return "after takes one server-side step";
    // The handler and the step are captured by value, because the locals they come from are gone
    // when the delay ends. The script goes on at once, and the delay runs from the start of the
    // thread.
    later_.emplace_back([this, delayMs, handler = serverSide.at(steps[0].command), later = steps[0]] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        (this->*handler)(later);
    });
    return {};
}

}  // namespace kxaccept
