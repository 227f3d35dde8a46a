#pragma once

#include <kestrix/Kestrix.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/cli/Endpoint.h"
#include "tools/cli/Outcome.h"

struct LoginSettings {
    Endpoint ssm;
    Endpoint its;
    Endpoint curr;  // port 0: no curr server
    bool cipher = false;
    std::string user;
    std::string password;  // held only until the login line is made
    std::string account;   // "" = the account the session reply names (tag 191), else the user
};

// One engine and its session, seen as a host sees it: every call goes
// through the exported interface. Calls wait for the reply family they ask
// for (its change counter moving) or for an error, within bounded time.
class EngineSession {
public:
    EngineSession();
    ~EngineSession();  // logs out when still logged in, then stops the engine
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    CKestrix& Engine() { return m_engine; }
    const std::string& Account() const { return m_account; }
    bool LoggedIn() const { return m_loggedIn; }

    // Where the shell's lines about drops and reconnects go (none by default);
    // called on the engine's worker thread, in the order the events came,
    // with no lock of the session held. Once it returns the sink it replaced
    // is not called again (it waits for a call under way), unless it is
    // called from inside that sink.
    void SetNotices(std::function<void(const std::string&)> sink);

    // Logs in with reconnecting on, then loads the working orders.
    Outcome Login(LoginSettings settings);
    Outcome Logout();

    Outcome QueryAccount();
    Outcome QueryPositions();
    Outcome QueryFills();
    Outcome QueryHistory();
    Outcome QueryBod();
    Outcome QueryRatio(const std::string& contract);
    Outcome Calculate(CAction_CalcOrder& action);

    // Sends an order request and waits for the images of all its orders or
    // a rejection; newOrders receives the numbers of orders that appeared.
    Outcome Submit(CAction& action, std::vector<std::string>* newOrders = nullptr);
    // Sends a change or cancel of orderNo and waits for the order's next image.
    Outcome Amend(CAction& action, const std::string& orderNo);

    // Waits, for up to ms, until nothing is pending: SSM and ITS online with
    // no reconnect under way, an account query answered (the server answers
    // in order, so what it sent before, such as the image of a fill the
    // simulator was told to make, is applied), then no order, fill, position
    // or account change for a quiet spell (100 ms, or ms / 2 when shorter;
    // price updates do not count). A failure says what was still pending.
    Outcome WaitQuiet(int ms);

    // Polls until done() holds or ms milliseconds passed; the last done().
    static bool WaitUntil(const std::function<bool()>& done, int ms);

    // orderNo's row of the order book; false when it is not there.
    bool FindOrder(const std::string& orderNo, USER_QX_DATA::orderItem& row);
    // The status of orderNo in the order book ("" when not there).
    std::string OrderStatus(const std::string& orderNo);

private:
    static void OnEvent(const KxEvent* event, void* context);
    void LoadWorkingOrders();
    // Sends a blocking request and reads how it ended from the engine; an
    // answer that spans several messages is given until counter() moves.
    Outcome Blocking(CAction& action, const std::function<int()>& counter);
    // A blocking call's outcome as the engine reported it, in the shell's
    // terms; an order left without an answer comes with the book.
    Outcome FromEngine(const KxOutcome& outcome, OutcomeSubject subject);
    bool Online();
    Outcome Offline(OutcomeSubject subject = OutcomeSubject::kQuery);

    CKestrix m_engine;
    std::string m_account;
    std::string m_user;
    bool m_started = false;
    bool m_loggedIn = false;
    std::atomic<bool> m_reconnecting{false};  // between a drop and its reconcile (or the end of attempts)
    // Leaf: no other lock is taken under it, and the sink is called with it
    // released. The engine delivers every event on its one worker thread, so
    // one sink call at a time is under way.
    std::mutex m_noticeLock;
    std::condition_variable m_noticeEnded;              // a sink call ended
    std::function<void(const std::string&)> m_notices;  // m_noticeLock
    std::thread::id m_noticeCaller;                     // m_noticeLock: the thread inside the sink, or none
};
