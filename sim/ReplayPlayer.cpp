/*
 * Plays the recorded steps through one shared position, next_, whichever server the connections
 * belong to. A request line is queued by its server's face and tried at once, while the event loop
 * asks NextDue for the next timed message and calls RunDue; both ways end in Advance. A matched
 * request also decides which connection gets the messages that follow on that server.
 */
#include "sim/ReplayPlayer.h"

#include <algorithm>
#include <chrono>

#include "sim/EventLoop.h"

namespace kxsim {

// The faces keep a reference to this object, which is why it cannot be copied. They are indexed by
// server number, so their order here matters.
ReplayPlayer::ReplayPlayer(ReplayScript script, double speed, std::function<void(const std::string&)> trace)
    : script_(std::move(script)),
      speed_(speed),
      trace_(std::move(trace)),
      faces_{ServerFace(*this, kSsm), ServerFace(*this, kIts), ServerFace(*this, kCurr)},
      since_(std::chrono::steady_clock::now()) {}

void ReplayPlayer::ServerFace::OnOpened(int conn) { player_.conns_[static_cast<size_t>(server_)].insert(conn); }

// Requests of a closed connection are dropped, or a later wait could be met by a host that is
// gone.
void ReplayPlayer::ServerFace::OnClosed(int conn) {
    const size_t server = static_cast<size_t>(server_);
    player_.conns_[server].erase(conn);
    std::erase_if(player_.kept_[server], [conn](const Request& request) { return request.conn == conn; });
}

void ReplayPlayer::ServerFace::OnLine(int conn, const RequestLine& request, Outbox& out) {
    const size_t server = static_cast<size_t>(server_);
    if (request.Key() == "ping") return;  // the host's own rhythm, never waited for
    // The user must be known before Advance runs below, since the session reply may go out in that
    // same call.
    if (server_ == kSsm && request.Key() == "login" && request.Prefix().empty()) player_.hostUser_ = request.Value(13);
    std::deque<Request>& kept = player_.kept_[server];
    kept.push_back({conn, ReplayScript::RequestKey(request.Text())});
    // When the queue is over its limit the oldest request goes, so a wait reached later can no
    // longer match it.
    if (kept.size() > kKeptRequests) kept.pop_front();
    player_.Advance(std::chrono::steady_clock::now(), out);
}

// The gap shrinks with speed: 1500 ms at speed 2 is due 750 ms after since_.
std::optional<SimTime> ReplayPlayer::DueOf(const ReplayStep& step) const {
    if (speed_ <= 0) return since_;
    const auto gap = std::chrono::duration<double, std::milli>(static_cast<double>(step.gapMs) / speed_);
    return since_ + std::chrono::duration_cast<SimTime::duration>(gap);
}

// No time is given while the walk waits for a request or a connection, as no timer could move it
// on.
std::optional<SimTime> ReplayPlayer::NextDue() const {
    if (Finished()) return std::nullopt;
    const ReplayStep& step = script_.Steps()[next_];
    if (step.kind != ReplayStep::kSend || conns_[static_cast<size_t>(step.server)].empty()) return std::nullopt;
    return DueOf(step);
}

void ReplayPlayer::RunDue(SimTime now, Outbox& out) { Advance(now, out); }

void ReplayPlayer::Advance(SimTime now, Outbox& out) {
    while (!Finished()) {
        const ReplayStep& step = script_.Steps()[next_];
        const size_t server = static_cast<size_t>(step.server);
        if (step.kind == ReplayStep::kAwait) {
            std::deque<Request>& kept = kept_[server];
            auto match = std::find_if(kept.begin(), kept.end(),
                                      [&step](const Request& request) { return request.key == step.key; });
            if (match == kept.end()) {
                // Advance comes back to the same wait with each new request; waitTold_ keeps the
                // trace to one line per wait.
                if (waitTold_ != next_) Trace(std::string("waits for ") + ServerName(step.server) + " < " + step.text);
                waitTold_ = next_;
                return;
            }
            answering_[server] = match->conn;
            kept.erase(match);
            since_ = now;
        } else {
            const std::set<int>& open = conns_[server];
            if (open.empty() || now < *DueOf(step)) return;
            const std::string bytes = WithHostUser(step.text) + "\r\n";
            // If the answered connection has closed meanwhile, the message goes to all that are
            // open on the server.
            if (open.count(answering_[server])) {
                out.push_back({answering_[server], bytes});
            } else {
                for (int conn : open) out.push_back({conn, bytes});
            }
            // The next gap counts from the actual moment of playing, so a late step delays those
            // after it instead of bunching them.
            since_ = now;
        }
        ++next_;
        if (Finished()) Trace("every recorded step played");
    }
}

std::string ReplayPlayer::WithHostUser(const std::string& text) const {
    const std::string& recorded = script_.RecordedUser();
    if (hostUser_.empty() || recorded.empty() || hostUser_ == recorded) return text;
    // Only the session replies name the user; each message of the text is looked at on its own.
    std::string result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string message = text.substr(start, end - start);
        if (message.starts_with("session|") || message.starts_with("session_its|")) {
            // The bars on both sides keep a user name from matching the start of a longer one.
            const std::string from = "|13|" + recorded + "|";
            if (const size_t at = message.find(from); at != std::string::npos)
                message.replace(at, from.size(), "|13|" + hostUser_ + "|");
        }
        result += message;
        // A text ending in a line break makes one more pass with an empty message, so the break is
        // kept.
        if (end == text.size()) break;
        result += "\r\n";
        start = end + 2;
    }
    return result;
}

void ReplayPlayer::Trace(const std::string& text) const {
    if (trace_) trace_("replay step " + std::to_string(next_ + 1) + "/" + std::to_string(script_.Steps().size()) +
                       ": " + text);
}

}  // namespace kxsim
