// A recorded session as the simulator replays it: the lines of `kestrix-logcat --json` (one JSON
// object a line: stamp, tick, direction, server, text), turned into the server side's steps. A
// line the engine sent becomes a wait for the same request from the new host; a line it received
// becomes a message to send, after the gap the recording shows since the step before it. Notes
// and pings are skipped. Only the file's first session is kept: a login sent after a logout (sent or
// received) starts the next one, which is counted and left out.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kxsim {

struct ReplayStep {
    enum Kind { kAwait, kSend };
    Kind kind = kSend;
    int server = 0;    // kSsm or kIts (received quotes read as ITS in the log)
    std::string text;  // the request or the messages, without the trailing CR LF
    std::string key;   // kAwait: the request's prefix and verb, as RequestKey gives them
    int64_t gapMs = 0;  // since the step before it, as recorded
};

class ReplayScript {
public:
    // Reads the JSON lines; false with "line N: reason" when a line is not such a record. Empty
    // lines are skipped.
    bool Read(std::istream& in, std::string& error);
    bool ReadFile(const std::string& path, std::string& error);

    const std::vector<ReplayStep>& Steps() const { return steps_; }
    // The user of the recorded login ("" when the recording has none).
    const std::string& RecordedUser() const { return user_; }
    // The sessions the file holds; only the first is in Steps().
    int Sessions() const { return sessions_; }
    size_t Count(ReplayStep::Kind kind) const;

    // What a request is matched by: its prefix and lower-cased verb ("ORD|add", "login").
    static std::string RequestKey(const std::string& line);
    // The milliseconds a record's "YYYY-MM-DD HH:MM:SS" stamp stands for (since 1970, as if UTC);
    // false when the stamp is not one.
    static bool StampMs(const std::string& stamp, int64_t& ms);

private:
    // Adds one record; `ms` is its time, refined by its tick where the ticks agree with the stamps.
    void Add(const std::string& direction, const std::string& server, const std::string& text, int64_t ms);

    std::vector<ReplayStep> steps_;
    std::string user_;
    int sessions_ = 0;
    bool loggedOut_ = false;
    bool haveTime_ = false;
    int64_t lastMs_ = 0;
};

}  // namespace kxsim
