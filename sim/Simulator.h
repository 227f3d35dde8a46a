// The broker simulator, in process: SSM, ITS and curr servers on 127.0.0.1 that speak the
// trading protocol, for tests, demos and host developers. It runs one event-loop thread; every
// call below is thread-safe and, unless it says otherwise, takes effect before it returns.
//
// Typical use in a test:
//
//     kxsim::Simulator sim;                      // demo accounts, contracts FUTA/FUTB/FUTH, seed 1
//     ASSERT_TRUE(sim.Start());                  // ephemeral ports
//     engine.Login(action, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0);
//     sim.WaitForReceived(kxsim::kIts, "ORD|add|", 2000);
//     sim.SetPrice("FUTA", "4490.00");           // crosses a buy limit at 4490.00: the order fills
//     auto lines = sim.Received(kxsim::kIts);    // every request line, without its "\n"
//     sim.FailNext(kxsim::kIts, 130, "no data"); // the next ITS request gets an error instead
//     sim.Stop();                                // also done by the destructor
//
// Demo users: "demo"/"demo" with account DEMO001 (USD, HKD; beginning-of-day 2 FUTA at 4490.00)
// and "trader"/"trader" with DEMO002 (USD, account type 2). The clock is hand-set to
// 2024-01-02 09:00:00 unless SimOptions::clockStart is 0.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/Broker.h"
#include "sim/ControlServer.h"
#include "sim/EventLoop.h"
#include "sim/ReplayPlayer.h"
#include "sim/SimOptions.h"
#include "sim/TrafficRecorder.h"

namespace kxsim {

class Simulator {
public:
    explicit Simulator(SimOptions options = SimOptions());
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds the listeners and starts the loop thread; false (with a reason) when a port is taken,
    // the set-up is invalid, cipher mode lacks a usable certificate and key or the state file
    // (SimOptions::stateFile) cannot be read. Start once per object.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    int Port(int server) const { return loop_ ? loop_->Port(server) : 0; }
    // The control port (SimOptions::controlPort), 0 when there is none.
    int ControlPort() const { return control_ ? control_->Port() : 0; }
    // The recorded session being played (SimOptions::replayFile), null without one. Its script
    // is fixed once Start read it; its progress belongs to the loop's thread.
    const ReplayScript* Replay() const { return replay_ ? &replay_->Script() : nullptr; }

    // --- inspection ---
    std::vector<std::string> Received(int server) const { return log_.Received(server); }
    std::vector<std::string> Sent(int server) const { return log_.Sent(server); }
    void ClearTraffic() { log_.Clear(); }
    // Waits for a received request line (or a sent message) that starts with `prefix`.
    bool WaitForReceived(int server, const std::string& prefix, int timeoutMs, std::string* line = nullptr) const;
    bool WaitForSent(int server, const std::string& prefix, int timeoutMs, std::string* line = nullptr) const;
    // How many kept request lines (or sent messages) start with `prefix`, and the latest of them.
    size_t CountReceived(int server, const std::string& prefix, std::string* latest = nullptr) const {
        return log_.CountReceived(server, prefix, latest);
    }
    size_t CountSent(int server, const std::string& prefix, std::string* latest = nullptr) const {
        return log_.CountSent(server, prefix, latest);
    }
    size_t Connections(int server);
    bool WaitForConnections(int server, size_t count, int timeoutMs);
    // Order state: the status text of an order ("" if unknown) and an account's net position.
    std::string OrderStatus(const std::string& orderNo);
    int64_t NetPosition(const std::string& account, const std::string& contract);
    // Order numbers of an account's orders, in order of arrival.
    std::vector<std::string> OrdersOf(const std::string& account);
    struct OrderState {
        char status = 0;  // as in the order images
        int64_t filled = 0;
        int64_t quantity = 0;
        std::string price;  // as its order image shows it
    };
    // False when the order is unknown.
    bool OrderDetails(const std::string& orderNo, OrderState& state);
    // The number the next new order gets.
    int64_t NextOrderNo();
    // An account's fills of the day, in order, each "<fill> <order> <side> <lots> <price>" with the
    // price as the fill images show it.
    std::vector<std::string> FillsOf(const std::string& account);
    // The figures of one currency of an account, as its account image would show them now; false
    // when the account or the currency is unknown.
    bool Money(const std::string& account, const std::string& currency, AccountFigures& figures);

    // --- the broker's own actions on orders; they work whether or not the owner is connected ---
    // Fills a live order now, whatever the market: `lots` (0 = all that is left) at `price` ("" =
    // its limit, or the last price for a market order). False with the reason when the order is
    // unknown or finished, or the lots or price are refused.
    bool FillOrder(const std::string& orderNo, int64_t lots = 0, const std::string& price = "",
                   std::string* error = nullptr);
    bool CancelOrder(const std::string& orderNo, std::string* error = nullptr);

    // --- market and clock ---
    bool SetPrice(const std::string& contract, const std::string& price);
    // Moves a price by whole ticks (never below one tick) as SetPrice does; false for an unknown contract.
    bool MovePrice(const std::string& contract, int64_t ticks);
    std::string Price(const std::string& contract);
    void SetLiquidity(const std::string& contract, int64_t lotsPerEvent);
    void StepMarket(int steps);
    bool SetClock(int64_t stamp);  // YYYYMMDDHHMMSS; the clock then moves only by AdvanceClock
    void AdvanceClock(int64_t seconds);
    int64_t Clock();  // the broker's time, YYYYMMDDHHMMSS
    // Ends a user's session as a second login would; false when the user has no session.
    bool Kick(const std::string& user);
    // A server restart: every client connection and the three listeners close, the sessions end,
    // and the servers listen again on the same ports after `downMs`. Accounts, orders, positions,
    // fills, prices, the clock and the faults stay as they are.
    void Restart(int downMs = 0);

    // --- the broker's limits (see BrokerLimits); SimOptions::limits sets them at start ---
    // A rejected order gets a rejected-order image with code 147 (credit), 148 (order size) or
    // 149 (position); orders already taken and the broker's own fills are left as they are.
    void SetLimits(const BrokerLimits& limits);
    BrokerLimits Limits();

    // --- faults (per server; `gapMs` is the pause between the pieces of a cut reply) ---
    // In cipher mode the splits, delays, closes and resets act on the encrypted bytes on the wire,
    // garbage and raw bytes go on the wire unencrypted (the client's session must refuse them),
    // and the messages below are sealed like any reply.
    void SplitAt(int server, std::vector<uint64_t> positions, int gapMs = 30);
    void SplitEvery(int server, size_t pieceSize, int gapMs = 30);
    void DelayReplies(int server, int ms);
    void CloseConnections(int server);
    void ResetConnections(int server);
    void CloseAfterNextReply(int server);
    void ResetAfterNextReply(int server);
    void SendGarbage(int server, size_t bytes);        // seeded random bytes, then CR LF, on the wire
    void SendOverlongLine(int server, size_t length);  // "update|LONG|1|AAA...|" CR LF, `length` bytes in all
    void SendUnknownMessage(int server);               // "unknownmsg|1|x|" CR LF
    // Messages (each ended by CR LF) as a server would send them: sealed in cipher mode.
    void SendMessage(int server, const std::string& messages);
    // Bytes on the wire as they are, in either mode.
    void SendRaw(int server, const std::string& bytes);
    // The next request with this verb (lower case, "" = any) is answered with an error: an
    // "error" message, or a rejected-order image for "ORD|" requests.
    void FailNext(int server, int code, const std::string& text, const std::string& verb = "");
    void SetMuted(int server, bool muted);  // requests are recorded and not answered, pushes dropped
    // While paused, requests are answered as usual but every reply and push waits, in order,
    // until the server is resumed (or its faults cleared).
    void PauseReplies(int server, bool paused);
    void ClearFaults(int server);

private:
    // Runs `task` on the loop's thread and waits for it (directly when the loop is not running, or
    // when called on the loop's thread: a control command). An exception it throws is thrown here.
    template <typename T, typename F>
    T Call(F&& task);
    // What every Call shares, written once: each call site adds only its small lambda.
    void RunOnLoop(const std::function<void()>& task);
    bool ListenControl(std::string& reason);
    // Reads the state file, if there is one, into the broker.
    bool LoadState(std::string& reason);
    // Reads the recorded session, if there is one, and gives the servers to its player.
    bool LoadReplay(std::string& reason);
    // Writes the state file when the state it records changed (the loop's save hook).
    void SaveState();

    SimOptions options_;
    std::unique_ptr<Broker> broker_;
    TrafficRecorder log_;
    std::unique_ptr<EventLoop> loop_;
    // Null without a control port. Set by Start before the loop thread starts and not changed
    // afterwards; the server itself is used on the loop's thread only.
    std::unique_ptr<ControlServer> control_;
    // Null without a replay; made by Start before the loop thread starts, then used on it only.
    std::unique_ptr<ReplayPlayer> replay_;
    std::thread thread_;
    std::string saveError_;  // the last state file failure; used on the loop's thread only
    // What the state file holds as last read or written ("" before either): the loop marks the
    // state changed after any order-server line or control call, and a query changes nothing
    // the file records, so a save that would write the same text again is left out. Set by
    // Start before the loop thread starts, then used on the loop's thread only.
    std::string savedState_;
};

}  // namespace kxsim
