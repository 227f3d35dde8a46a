// The server side of a recorded session, played to a host that logs in (kestrix-sim --replay).
// It walks the script's steps in their recorded order: a wait holds the walk until the new host
// has sent a request with the same prefix and verb on that server (requests it sends that the
// walk has not reached yet are kept and matched later, in any order); a message goes out once its
// recorded gap since the step before it has passed (divided by the speed; speed 0 sends at once),
// to the connection whose request it answers, or to every connection of its server for a push.
// Messages wait for their server to have a connection. The session replies carry the new host's
// user where the recording's differs. Used on the event loop's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "sim/ReplayScript.h"
#include "sim/Service.h"

namespace kxsim {

class ReplayPlayer : public PacedSource {
public:
    static constexpr size_t kKeptRequests = 256;  // per server, not yet matched

    ReplayPlayer(ReplayScript script, double speed, std::function<void(const std::string&)> trace = nullptr);

    // The face the event loop gives server `server`'s connections to.
    Service& Face(int server) { return faces_[static_cast<size_t>(server)]; }
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;
    std::optional<SimTime> NextDue() const override;
    void RunDue(SimTime now, Outbox& out) override;
    const ReplayScript& Script() const { return script_; }
    // Every step played.
    bool Finished() const { return next_ >= script_.Steps().size(); }
    size_t Played() const { return next_; }

private:
    class ServerFace : public Service {
    public:
        ServerFace(ReplayPlayer& player, int server) : player_(player), server_(server) {}
        void OnOpened(int conn) override;
        void OnLine(int conn, const RequestLine& request, Outbox& out) override;
        void OnClosed(int conn) override;

    private:
        ReplayPlayer& player_;
        int server_;
    };
    struct Request {
        int conn = 0;
        std::string key;
    };
    // Plays every step that can go now.
    void Advance(SimTime now, Outbox& out);
    std::optional<SimTime> DueOf(const ReplayStep& step) const;
    std::string WithHostUser(const std::string& text) const;
    void Trace(const std::string& text) const;

    ReplayScript script_;
    double speed_;
    std::function<void(const std::string&)> trace_;
    std::array<ServerFace, 3> faces_;
    std::array<std::set<int>, 3> conns_;
    std::array<std::deque<Request>, 3> kept_;  // requests the walk has not matched yet
    std::array<int, 3> answering_{0, 0, 0};     // per server, the connection of the latest matched request
    size_t next_ = 0;                           // the next step
    SimTime since_;                             // when the step before it was played
    std::string hostUser_;
    size_t waitTold_ = SIZE_MAX;  // the wait the trace last told of
};

}  // namespace kxsim
