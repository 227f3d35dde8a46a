// The simulator's single thread: one poll over the three listeners (SSM, ITS, curr, bound to
// 127.0.0.1 only), every client connection and a wake-up signal (sim/WakeSignal.h). It reads
// request lines, hands them to the broker's servers, applies each server's fault plan to what they
// send, moves the market on its timer and runs tasks posted from other threads (the control API).
// A control port, when attached, is polled with the rest and its commands run on this thread too.
// In cipher mode every accepted connection gets a server session of the cipher library.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/Broker.h"
#include "sim/ClientConnection.h"
#include "sim/ControlServer.h"
#include "sim/FaultPlan.h"
#include "sim/ReplyFormats.h"
#include "sim/Service.h"
#include "sim/SimSocket.h"
#include "sim/SimText.h"
#include "sim/WakeSignal.h"

class CServerIdentity;

namespace kxsim {

enum ServerId : int { kSsm = 0, kIts = 1, kCurr = 2 };
constexpr int kServerCount = 3;
const char* ServerName(int server);

struct LoopHooks {
    std::function<void(int server, const std::string& line)> received;
    std::function<void(int server, const std::string& bytes)> sent;
    std::function<void(const std::string& text)> trace;
    // Saves the broker's state: called on the loop's thread at most every kSaveEveryMs while
    // something changes, and once more when the loop ends after a change. Null = nothing saved.
    std::function<void()> save;
};

class EventLoop {
public:
    static constexpr size_t kMaxConnectionsPerServer = 64;
    static constexpr int kSaveEveryMs = 100;

    EventLoop(Broker& broker, LoopHooks hooks, int tickMs);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Binds the three listeners on 127.0.0.1 (port 0 = any free port).
    bool Listen(const std::array<int, kServerCount>& ports, std::string& error);
    int Port(int server) const { return ports_[server]; }
    // Cipher mode: every connection accepted from now on proves itself with `identity`. Called
    // before Run.
    void UseCipher(std::shared_ptr<const CServerIdentity> identity) { identity_ = std::move(identity); }
    // Gives the three servers' connections to `services` instead of the broker's, and wakes for
    // `paced` (a replayed session; not owned, may be null). Called before Run.
    void UseServices(const std::array<Service*, kServerCount>& services, PacedSource* paced) {
        services_ = services;
        paced_ = paced;
    }
    // Polls the control port with the servers from now on. Called before Run.
    void AttachControl(ControlServer* control) { control_ = control; }
    // Runs until RequestStop; tasks still posted when it ends are run before it returns.
    void Run();
    // Thread-safe.
    void Post(std::function<void()> task);
    void RequestStop();
    // True on the thread inside Run.
    bool OnLoopThread() const { return loopThread_.load() == std::this_thread::get_id(); }

    // The operations below run on the loop's thread only (inside posted tasks).
    // The broker's state may have changed: it is saved soon (LoopHooks::save). Also called
    // before the loop runs or after it ended.
    void MarkChanged() { changed_ = true; }
    FaultPlan& Faults(int server) { return faults_[server]; }
    // Sends each message through its connection's fault plan. In cipher mode the messages are
    // sealed first, unless `raw` asks for the bytes to go on the wire as they are.
    void Deliver(const Outbox& out, bool raw = false);
    void CloseAll(int server, bool reset);
    void SendToAll(int server, const std::string& bytes, bool raw = false);
    size_t Connections(int server) const;
    // A restart of the three servers: every client connection and listener is closed, and the
    // listeners open again on the same ports after `downMs`.
    void Restart(int downMs);

private:
    void Accept(int server);
    void HandleLine(int id, ClientConnection& conn, const std::string& line);
    void Drop(int id);
    void RunTasks();
    void SaveIfDue(SimTime now);
    void Wake();
    int TimeoutMs(SimTime now) const;
    Service& ServiceOf(int server);
    bool Reopen(std::string& error);

    Broker& broker_;
    LoopHooks hooks_;
    int tickMs_;
    std::array<SimSocket, kServerCount> listeners_{kNoSocket, kNoSocket, kNoSocket};
    std::array<int, kServerCount> ports_{0, 0, 0};
    std::array<FaultPlan, kServerCount> faults_;
    std::shared_ptr<const CServerIdentity> identity_;  // null in plain mode
    ControlServer* control_ = nullptr;                 // not owned; null without a control port
    std::array<Service*, kServerCount> services_{};    // not owned; null = the broker's servers
    PacedSource* paced_ = nullptr;                     // not owned; null = nothing sends on its own clock
    std::optional<SimTime> reopenAt_;                  // set while the servers are down for a restart
    std::atomic<std::thread::id> loopThread_{};        // written once by Run, read by any thread
    std::map<int, std::unique_ptr<ClientConnection>> conns_;
    int nextId_ = 1;
    WakeSignal wake_;
    SimTime nextTick_;
    SimTime nextClock_;
    bool changed_ = false;  // since the last save
    SimTime nextSave_;

    std::mutex taskLock_;  // guards tasks_ and stop_
    std::vector<std::function<void()>> tasks_;
    bool stop_ = false;
};

}  // namespace kxsim
