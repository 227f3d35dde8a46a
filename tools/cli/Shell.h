#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "tools/cli/EngineSession.h"
#include "tools/cli/LineInput.h"
#include "tools/cli/OrderSyntax.h"

// The interactive shell over a logged-in session: one command per line,
// results as aligned tables on out; every failure on err, with its cause (the
// server's code and text, the refused value, or that no answer came).
class Shell {
public:
    // market: the extra "market CONTRACT PRICE" command (moves a simulated
    // market); none when empty.
    using MarketMover = std::function<bool(const std::string& contract, const std::string& price, std::string& error)>;
    // sim: the extra "sim COMMAND..." command, which sends the rest of the
    // line to a simulator's control port; false with error set when no
    // answer came (an "error ..." answer is an answer). None when empty.
    using SimCommander = std::function<bool(const std::string& command, std::string& answer, std::string& error)>;

    Shell(EngineSession& session, LineInput& input, FILE* out, FILE* err, MarketMover market = {},
          SimCommander sim = {});

    // Reads and runs commands until logout or the end of the input (which
    // logs out). 0 when the session ended cleanly and, when the input is not
    // a terminal (a script), no command failed; else 1.
    int Run();
    // Runs one command line; false when the shell should end.
    bool Execute(const std::string& line);

private:
    struct Command {
        const char* name;
        const char* usage;
        void (Shell::*run)(const Words& words);
    };
    static const Command kCommands[];

    void Account(const Words& words);
    void Orders(const Words& words);
    void Positions(const Words& words);
    void Summary(const Words& words);
    void Fills(const Words& words);
    void History(const Words& words);
    void Bod(const Words& words);
    void Ratio(const Words& words);
    void Order(const Words& words);
    void Calc(const Words& words);
    void Watch(const Words& words);
    void Log(const Words& words);
    void Wait(const Words& words);
    void Logout(const Words& words);
    void Help(const Words& words);
    void Market(const Words& words);
    void Sim(const Words& words);

    void PrintBook(const char* which);
    // A change or cancel of the order the request names; a change without a
    // price keeps the order's price, and says what it changed.
    void Amend(OrderRequest& request);
    // Prints what failed and counts it; true when ok.
    bool Report(const Outcome& outcome);
    // A failure found by the shell itself (a usage line, an unknown command).
    void Fail(const std::string& message);
    // True when the answer has rows to print; prints "nothing to report" when
    // the server said there are none.
    bool HasRows(const Outcome& outcome);

    EngineSession& m_session;
    LineInput& m_input;
    FILE* m_out;
    FILE* m_err;
    MarketMover m_market;
    SimCommander m_sim;
    std::string m_line;  // the command line being run
    bool m_done = false;
    bool m_loggedOut = false;  // the logout command succeeded
    int m_failures = 0;        // commands that failed
};
