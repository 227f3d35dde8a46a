/*
 * Run repeats one round: it polls all descriptors, runs posted tasks and control commands,
 * accepts, reads request lines, fires the timers that are due, flushes the connections and saves.
 * A request goes from HandleLine to its server's service, whose Outbox goes through Deliver, where
 * the fault plan shapes the bytes before they are queued. Connections are named by id and looked
 * up again after anything that may drop them. Other threads hand work over only through the task
 * list and the stop flag, both under taskLock_, followed by a wake-up.
 */
#include "sim/EventLoop.h"

#include <cstring>

#include "cipher/CipherError.h"
#include "sim/LoopbackListener.h"

namespace kxsim {
namespace {

using std::chrono::milliseconds;

// Cuts a written reply back into its messages for the trace.
template <typename F>
void ForEachMessage(const std::string& bytes, F&& each) {
    // "a\r\nb\r\n" gives "a" and "b"; a tail without "\r\n" is given as it is, and empty input
    // gives nothing.
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        each(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

}  // namespace

const char* ServerName(int server) {
    static const char* const kNames[kServerCount] = {"SSM", "ITS", "curr"};
    return server >= 0 && server < kServerCount ? kNames[server] : "?";
}

EventLoop::EventLoop(Broker& broker, LoopHooks hooks, int tickMs)
    : broker_(broker), hooks_(std::move(hooks)), tickMs_(tickMs) {
    // Both timers start as already due, so the first market step and clock tick fall in the first
    // round of Run, when those timers are in use.
    nextTick_ = nextClock_ = std::chrono::steady_clock::now();
}

EventLoop::~EventLoop() {
    // The connections go without Drop, so no service gets OnClosed and nothing is traced during
    // destruction.
    conns_.clear();
    for (SimSocket fd : listeners_) {
        if (fd != kNoSocket) KxCloseSocket(fd);
    }
}

bool EventLoop::Listen(const std::array<int, kServerCount>& ports, std::string& error) {
    if (!wake_.Ready()) {
        error = "cannot create the wake-up descriptor";
        return false;
    }
    ports_ = ports;
    return Reopen(error);
}

bool EventLoop::Reopen(std::string& error) {
    for (int server = 0; server < kServerCount; ++server) {
        // Listeners already open are left alone, so a retry after a partial failure binds only
        // those still missing.
        if (listeners_[server] != kNoSocket) continue;
        std::string reason;
        int bound = 0;
        listeners_[server] = ListenLoopback(ports_[server], bound, reason);
        if (ports_[server] == 0) ports_[server] = bound;  // a restart keeps the ports it had
        if (listeners_[server] == kNoSocket) {
            error = std::string("cannot listen for ") + ServerName(server) + " on 127.0.0.1:" +
                    std::to_string(ports_[server]) + ": " + reason;
            return false;
        }
    }
    return true;
}

void EventLoop::Restart(int downMs) {
    std::vector<int> ids;
    // The ids are copied first because Drop erases from the map this loop walks.
    for (const auto& [id, conn] : conns_) ids.push_back(id);
    for (int id : ids) Drop(id);
    for (SimSocket& fd : listeners_) {
        if (fd != kNoSocket) KxCloseSocket(fd);
        fd = kNoSocket;
    }
    // Nothing waits here: Run reopens the listeners in the first round at or after this time, and
    // a negative downMs counts as 0.
    reopenAt_ = std::chrono::steady_clock::now() + milliseconds(downMs < 0 ? 0 : downMs);
    if (hooks_.trace) hooks_.trace("servers restarting: listening again in " + std::to_string(downMs) + " ms");
}

void EventLoop::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(taskLock_);
        tasks_.push_back(std::move(task));
    }
    // The wake-up ends a poll in progress; without it the task could wait for the full timeout,
    // about a second when nothing else is due.
    Wake();
}

void EventLoop::RequestStop() {
    {
        std::lock_guard<std::mutex> guard(taskLock_);
        // Run tests the flag at the top of a round, so a round under way is finished first.
        stop_ = true;
    }
    Wake();
}

void EventLoop::Wake() { wake_.Signal(); }

void EventLoop::RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> guard(taskLock_);
        // The list is taken under the lock but run outside it, so a task may itself call Post
        // without a deadlock. What it posts runs in the next round.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
}

void EventLoop::SaveIfDue(SimTime now) {
    // Saves are spaced, not lost: after a save at 0 ms, a change at 30 ms stays marked and is
    // saved once 100 ms is reached.
    if (!changed_ || !hooks_.save || now < nextSave_) return;
    // Cleared before the save, so a change marked while saving leads to another one.
    changed_ = false;
    nextSave_ = now + milliseconds(kSaveEveryMs);
    hooks_.save();
}

Service& EventLoop::ServiceOf(int server) {
    // A service given through UseServices takes precedence, for each server on its own.
    if (services_[static_cast<size_t>(server)] != nullptr) return *services_[static_cast<size_t>(server)];
    if (server == kSsm) return broker_.Ssm();
    if (server == kIts) return broker_.Its();
    return broker_.Curr();
}

// The wait lasts until the earliest deadline, capped at 1000 ms. Whatever Run does on a timer
// needs its deadline here, or it may come late.
int EventLoop::TimeoutMs(SimTime now) const {
    SimTime wake = now + milliseconds(1000);
    if (tickMs_ > 0) wake = std::min(wake, nextTick_);
    if (!broker_.Clock().Manual()) wake = std::min(wake, nextClock_);
    if (reopenAt_) wake = std::min(wake, *reopenAt_);
    if (paced_) {
        if (auto due = paced_->NextDue()) wake = std::min(wake, *due);
    }
    if (changed_ && hooks_.save) wake = std::min(wake, nextSave_);
    for (const auto& [id, conn] : conns_) {
        // A paused server's chunks are not flushed, so counting one that is overdue would make
        // every poll return at once. A blocked connection is left out for the same reason; POLLOUT
        // wakes the loop for it.
        if (faults_[conn->Server()].Paused()) continue;
        if (auto due = conn->NextDue(); due && !conn->Blocked()) wake = std::min(wake, *due);
    }
    auto wait = std::chrono::duration_cast<milliseconds>(wake - now).count();
    // The cast cuts off fractions, so 2.4 ms left becomes 2 and the added 1 makes it 3. Without it
    // the loop would wake early and spin through the last fraction.
    return wait < 0 ? 0 : static_cast<int>(wait) + 1;
}

void EventLoop::Run() {
    loopThread_ = std::this_thread::get_id();
    std::vector<SimPollEntry> fds;
    std::vector<int> ids;
    while (true) {
        {
            std::lock_guard<std::mutex> guard(taskLock_);
            if (stop_) break;
        }
        SimTime now = std::chrono::steady_clock::now();
        fds.clear();
        ids.clear();
        // The order is fixed, as results are read by index: 0 is the wake-up, 1 to 3 the
        // listeners, 4 + i the connection ids[i], and the control port's entries follow from
        // controlAt.
        fds.push_back({wake_.Handle(), POLLIN, 0});
        for (SimSocket fd : listeners_) fds.push_back({fd, POLLIN, 0});
        for (const auto& [id, conn] : conns_) {
            short events = POLLIN;
            if (conn->Blocked()) events |= POLLOUT;
            fds.push_back({conn->Fd(), events, 0});
            ids.push_back(id);
        }
        const size_t controlAt = fds.size();
        if (control_) control_->Collect(fds);
        int ready = PollSockets(fds.data(), fds.size(), TimeoutMs(now));
        // A wait interrupted by a signal goes on with the round; any other poll failure ends the
        // loop.
        if (ready < 0 && !KxInterrupted(KxSocketError())) break;
        // Drained before the tasks are taken: a Post that comes after the swap then leaves its
        // signal standing for the next poll.
        if (fds[0].revents & POLLIN) wake_.Drain();
        RunTasks();
        if (control_) control_->Serve(&fds[controlAt]);
        for (int server = 0; server < kServerCount; ++server) {
            // A task or control command of this round may have closed the listeners in a restart,
            // so the handle is tested again before its poll result is used.
            if (listeners_[server] != kNoSocket && (fds[1 + server].revents & POLLIN)) Accept(server);
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            auto it = conns_.find(ids[i]);
            if (it == conns_.end()) continue;  // dropped by an earlier line in this round
            const SimPollEntry& entry = fds[1 + kServerCount + i];
            if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
                std::vector<std::string> lines;
                bool open = it->second->Read(lines);
                for (const std::string& line : lines) {
                    // Handling a line can drop this very connection, for instance when its reply
                    // cannot be written, so it is looked up anew for each line.
                    auto still = conns_.find(ids[i]);
                    if (still == conns_.end()) break;
                    HandleLine(ids[i], *still->second, line);
                }
                // The lines are handled before the drop, so requests that arrive just ahead of a
                // close still take effect.
                if (!open) {
                    Drop(ids[i]);
                    continue;
                }
            }
        }
        // The time is read again because the poll and the handlers have used some of it; the old
        // value would leave timers that ended the wait looking not yet due.
        now = std::chrono::steady_clock::now();
        if (reopenAt_ && now >= *reopenAt_) {
            std::string error;
            reopenAt_.reset();
            if (!Reopen(error)) {
                reopenAt_ = now + milliseconds(100);  // the port is busy: try again shortly
                if (hooks_.trace) hooks_.trace(error);
            } else if (hooks_.trace) {
                hooks_.trace("servers listening again");
            }
        }
        if (paced_) {
            Outbox out;
            paced_->RunDue(now, out);
            Deliver(out);
        }
        if (tickMs_ > 0 && now >= nextTick_) {
            // Counted from now, not from the missed deadline: with a 100 ms tick, a round that
            // comes 250 ms late makes one step and no burst to catch up.
            nextTick_ = now + milliseconds(tickMs_);
            Outbox out;
            broker_.Step(1, out);
            Deliver(out);
            changed_ = true;
        }
        if (!broker_.Clock().Manual() && now >= nextClock_) {
            nextClock_ = now + milliseconds(1000);
            Outbox out;
            broker_.ClockTick(out);
            Deliver(out);
            changed_ = true;
        }
        std::vector<int> closing;
        for (auto& [id, conn] : conns_) {
            // Paused servers keep their bytes queued. Failed connections are only noted here,
            // since dropping them would erase from the map being walked.
            if (!faults_[conn->Server()].Paused() && !conn->Flush(now)) closing.push_back(id);
        }
        for (int id : closing) Drop(id);
        SaveIfDue(now);
    }
    RunTasks();  // nobody waits forever on a task posted just before the stop
    // This save ignores the spacing and includes what the last tasks changed.
    if (changed_ && hooks_.save) {
        changed_ = false;
        hooks_.save();
    }
}

void EventLoop::Accept(int server) {
    while (true) {
        SimSocket fd = AcceptSocket(listeners_[server]);
        if (fd == kNoSocket) return;
        if (Connections(server) >= kMaxConnectionsPerServer) {
            KxCloseSocket(fd);
            if (hooks_.trace) hooks_.trace(std::string(ServerName(server)) + " refused a connection: too many");
            continue;
        }
        SetNoDelay(fd);  // each chunk leaves as written
        std::unique_ptr<CipherChannel> channel;
        if (identity_) {
            // A session that cannot be created refuses this one connection; the loop goes on
            // accepting.
            try {
                channel = std::make_unique<CipherChannel>(identity_);
            } catch (const CipherError& failure) {
                KxCloseSocket(fd);
                if (hooks_.trace)
                    hooks_.trace(std::string(ServerName(server)) + " refused a connection: " + failure.what());
                continue;
            }
        }
        int id = nextId_++;
        conns_[id] = std::make_unique<ClientConnection>(fd, server, std::move(channel));
        if (hooks_.trace)
            hooks_.trace(std::string(ServerName(server)) + " connection " + std::to_string(id) + " opened");
        // The service hears of an id only once conns_ holds it, and refused connections never
        // reach it.
        ServiceOf(server).OnOpened(id);
    }
}

void EventLoop::HandleLine(int id, ClientConnection& conn, const std::string& line) {
    int server = conn.Server();
    if (hooks_.received) hooks_.received(server, line);
    if (hooks_.trace) hooks_.trace(std::string(ServerName(server)) + " < " + line);
    FaultPlan& faults = faults_[server];
    // A muted server has its requests recorded and traced, but neither carried out nor answered.
    if (faults.Muted()) return;
    if (server == kIts) changed_ = true;  // orders and their queries: the only requests that change the book
    RequestLine request = RequestLine::Parse(line);
    Outbox out;
    int code = 0;
    std::string text;
    // A planned failure replaces the service call, so the request gets its error reply and the
    // service never sees it.
    if (faults.TakeFailure(request.Key(), code, text)) {
        out.push_back({id, server == kIts ? broker_.Trading().ErrorFor(request, code, text)
                                          : ReplyFormats::Error(SimText::Upper(request.Verb()), code, text)});
    } else {
        ServiceOf(server).OnLine(id, request, out);
    }
    Deliver(out);
}

void EventLoop::Deliver(const Outbox& out, bool raw) {
    SimTime now = std::chrono::steady_clock::now();
    for (const Outgoing& message : out) {
        auto it = conns_.find(message.conn);
        // Messages for a connection that is gone are skipped, including later ones in this Outbox
        // after a drop further down.
        if (it == conns_.end()) continue;
        int server = it->second->Server();
        FaultPlan& faults = faults_[server];
        // Tested before the hooks and the sealing, so a muted message is neither reported as sent
        // nor passed through the cipher channel.
        if (faults.Muted()) continue;
        if (hooks_.sent) hooks_.sent(server, message.bytes);
        if (hooks_.trace) {
            ForEachMessage(message.bytes, [&](const std::string& text) {
                hooks_.trace(std::string(ServerName(server)) + " > " + text);
            });
        }
        // The faults act on the bytes on the wire: in cipher mode they cut, delay and close the
        // sealed stream.
        std::string wire;
        if (raw) {
            wire = message.bytes;
        } else if (!it->second->Seal(message.bytes, wire)) {
            Drop(message.conn);
            continue;
        }
        it->second->Queue(faults.Shape(std::move(wire), now, message.closeAfter));
        // Bytes already due leave at once; delayed or paused ones stay queued for the flush in a
        // later round of Run.
        if (!faults.Paused() && !it->second->Flush(now)) Drop(message.conn);
    }
}

void EventLoop::CloseAll(int server, bool reset) {
    std::vector<int> ids;
    for (auto& [id, conn] : conns_) {
        if (conn->Server() != server) continue;
        // Must come before Drop, which destroys the connection.
        if (reset) conn->ArmReset();
        ids.push_back(id);
    }
    for (int id : ids) Drop(id);
}

void EventLoop::SendToAll(int server, const std::string& bytes, bool raw) {
    // The messages are gathered first, because Deliver may drop connections and so change the map.
    Outbox out;
    for (const auto& [id, conn] : conns_) {
        if (conn->Server() == server) out.push_back({id, bytes});
    }
    Deliver(out, raw);
}

size_t EventLoop::Connections(int server) const {
    size_t count = 0;
    for (const auto& [id, conn] : conns_) count += conn->Server() == server ? 1 : 0;
    return count;
}

void EventLoop::Drop(int id) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    // The server and the failure text are read before the erase destroys the connection.
    int server = it->second->Server();
    std::string failure = it->second->Failure();
    conns_.erase(it);
    if (hooks_.trace) {
        hooks_.trace(std::string(ServerName(server)) + " connection " + std::to_string(id) + " closed" +
                     (failure.empty() ? "" : ": " + failure));
    }
    // Called after the erase, and at most once per id, since a second Drop of the same id returns
    // early.
    ServiceOf(server).OnClosed(id);
}

}  // namespace kxsim
