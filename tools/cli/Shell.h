#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "tools/cli/EngineSession.h"
#include "tools/cli/LineInput.h"
#include "tools/cli/OrderSyntax.h"

// The interactive shell over a logged-in session: one command per line,
// results as aligned tables, server errors with their code and text.
class Shell {
public:
    // market: the extra "market CONTRACT PRICE" command (moves a simulated
    // market); none when empty.
    using MarketMover = std::function<bool(const std::string& contract, const std::string& price, std::string& error)>;

    Shell(EngineSession& session, LineInput& input, FILE* out, MarketMover market = {});

    // Reads and runs commands until logout or the end of the input (which
    // logs out). 0 when the session ended cleanly.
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
    void Logout(const Words& words);
    void Help(const Words& words);
    void Market(const Words& words);

    void PrintBook(const char* which);
    // Prints what failed; true when ok.
    bool Report(const Outcome& outcome);

    EngineSession& m_session;
    LineInput& m_input;
    FILE* m_out;
    MarketMover m_market;
    bool m_done = false;
};
