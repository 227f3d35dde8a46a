#include "tools/cli/Demo.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cli/BookTables.h"
#include "tools/cli/BusySpinner.h"
#include "tools/cli/EngineSession.h"
#include "tools/cli/LogTail.h"
#include "tools/cli/OrderSyntax.h"
#include "tools/cli/SimServer.h"
#include "tools/cli/StepLog.h"

namespace {

constexpr size_t kLogLinesShown = 8;
constexpr int kFillWaitMs = 10000;

std::string PriceText(double price) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", price);
    return text;
}

std::string Joined(const std::vector<std::string>& numbers) {
    std::string text;
    for (const std::string& number : numbers) text += (text.empty() ? "" : ", ") + number;
    return text;
}

// The demo's session: the orders it placed, by role.
class DemoRun {
public:
    DemoRun(bool cipher, FILE* out) : m_cipher(cipher), m_steps(out), m_spinner(stderr) {}

    int Run() {
        m_steps.Run("start the simulator" + std::string(m_cipher ? " (cipher mode)" : ""), [&] { return StartSim(); });
        m_steps.Run("log in", [&] { return LogIn(); });
        m_steps.Run("query the account", [&] { return m_session.QueryAccount(); });
        ShowAccount();
        m_steps.Run("limit order: buy 2 " + m_contract + " @ " + Below(1),
                    [&] { return Place("buy " + m_contract + " 2 @ " + Below(1), m_limit); });
        m_steps.Run("stop order: sell 1 " + m_contract + " below " + Below(20),
                    [&] { return Place("stop sell " + m_contract + " 1 " + Below(20), m_stop); });
        m_steps.Run("OCO pair: sell 1 " + m_contract + " @ " + Above(20) + ", stop " + Below(25), [&] {
            return Place("oco sell " + m_contract + " 1 @ " + Above(20) + " stop " + Below(25), m_oco);
        });
        m_steps.Run("OAO chain: buy @ " + Below(1) + ", then sell @ " + Above(10) + " / " + Below(30), [&] {
            return Place("oao buy " + m_contract + " 1 @ " + Below(1) + " / sell " + m_contract + " 1 @ " + Above(10) +
                             " / sell " + m_contract + " 1 @ " + Below(30),
                         m_oao);
        });
        m_steps.Run("move the market to " + Below(2) + " so the buys fill", [&] { return MoveMarket(); });
        m_steps.Run("query positions", [&] { return m_session.QueryPositions(); });
        m_steps.Run("query fills", [&] { return m_session.QueryFills(); });
        m_steps.Run("query order history", [&] { return m_session.QueryHistory(); });
        m_steps.Run("query beginning-of-day positions", [&] { return m_session.QueryBod(); });
        ShowBook();
        m_steps.Run("change the stop order to 2", [&] { return ChangeStop(); });
        m_steps.Run("cancel the OCO limit leg", [&] { return CancelOco(); });
        m_steps.Run("log out", [&] { return m_session.Logout(); });
        ShowLog();
        return m_steps.Failed() ? 1 : 0;
    }

private:
    std::string Below(double by) const { return PriceText(m_price - by); }
    std::string Above(double by) const { return PriceText(m_price + by); }

    Outcome StartSim() {
        std::string error;
        if (!m_sim.Start(m_cipher, error)) return Outcome::Failed(error);
        m_contract = m_sim.Contract();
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
        if (outcome.ok) outcome.what = "user " + m_sim.User() + ", account " + m_session.Account();
        return outcome;
    }

    Outcome Place(const std::string& command, std::vector<std::string>& placed) {
        OrderRequest request;
        std::string error;
        if (!ParseOrderCommand(SplitWords(command), m_session.Account(), request, error)) return Outcome::Failed(error);
        Outcome outcome = m_session.Submit(*request.action, request.legs, &placed);
        if (outcome.ok) outcome.what = "order " + Joined(placed);
        return outcome;
    }

    Outcome MoveMarket() {
        std::string error;
        if (!m_sim.SetPrice(m_contract, Below(2), error)) return Outcome::Failed(error);
        auto filled = [&] {
            return !m_limit.empty() && !m_oao.empty() && m_session.OrderStatus(m_limit[0]) != "1" &&
                   m_session.OrderStatus(m_oao[0]) != "1";
        };
        if (!EngineSession::WaitUntil(filled, kFillWaitMs)) return Outcome::Failed("the buy orders did not fill");
        return Outcome{true,
                       "order " + m_limit[0] + " " + BookTables::StatusText(m_session.OrderStatus(m_limit[0]).c_str())};
    }

    Outcome ChangeStop() {
        if (m_stop.empty()) return Outcome::Failed("no stop order");
        CAction_ChangeOrder action;
        action.m_orderId = m_stop[0].c_str();
        action.m_tag4 = 2;
        action.m_tag3 = Below(20).c_str();
        return m_session.Amend(action, m_stop[0]);
    }

    Outcome CancelOco() {
        if (m_oco.empty()) return Outcome::Failed("no OCO order");
        CAction_CancelOrder action;
        action.m_orderId = m_oco[0].c_str();
        Outcome outcome = m_session.Amend(action, m_oco[0]);
        if (outcome.ok)
            outcome.what = "order " + m_oco[0] + " " + BookTables::StatusText(m_session.OrderStatus(m_oco[0]).c_str());
        return outcome;
    }

    void ShowAccount() {
        if (m_steps.Failed()) return;
        USER_QX_DATA::accountInfo account;
        BookTables::Currencies currencies;
        m_session.Engine().GetAccount(account);
        m_session.Engine().GetAccount(currencies);
        m_steps.Print(BookTables::Account(account, currencies).Render());
    }

    void ShowBook() {
        if (m_steps.Failed()) return;
        CKestrix& engine = m_session.Engine();
        USER_QX_DATA::order book;
        engine.GetOrder(book);
        m_steps.Print("\norder book:\n" + BookTables::Orders(book).Render());
        USER_QX_DATA::position positions;
        engine.GetPosition(positions);
        m_steps.Print("\npositions:\n" + BookTables::Positions(positions).Render());
        BookTables::Summary held, traded;
        engine.GetUserPosition(held);
        engine.GetUserPosition_usertrade(traded, 0);
        m_steps.Print("\npositions with working orders:\n" + BookTables::PositionSummary(held).Render());
        m_steps.Print("\npositions from fills:\n" + BookTables::TradeSummary(traded).Render() + "\n");
    }

    void ShowLog() {
        std::string path = LogTail::CipherLogPath();
        m_steps.Print("\nlogs: " + LogTail::LogFolder() + " (encrypted: " + path + ")\n");
        std::vector<std::string> lines;
        std::string error;
        if (!LogTail::LastLines(path, kLogLinesShown, lines, error)) {
            m_steps.Print("the encrypted log could not be read back: " + error + "\n");
            return;
        }
        m_steps.Print("last lines of the encrypted log, read back with kestrix-logcat:\n");
        for (const std::string& line : lines) m_steps.Print("  " + line + "\n");
    }

    bool m_cipher;
    StepLog m_steps;
    BusySpinner m_spinner;
    SimServer m_sim;
    EngineSession m_session;  // after m_sim: ends before the simulator stops
    std::string m_contract;
    double m_price = 0.0;
    std::vector<std::string> m_limit, m_stop, m_oco, m_oao;
};

}  // namespace

int RunDemo(bool cipher, FILE* out) {
    DemoRun run(cipher, out);
    return run.Run();
}
