// The faults ordered for one server, applied to what it sends: replies cut at given byte
// positions or into pieces of a given size (each piece its own write, a gap apart), replies held
// back for a time or until resumed, the connection closed or reset right after the next reply, a
// request answered with a given error instead of its reply, or no answers at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kxsim {

using SimTime = std::chrono::steady_clock::time_point;

struct Chunk {
    std::string bytes;
    SimTime notBefore;
    bool closeAfter = false;
    bool reset = false;  // close with a TCP reset instead of an orderly close
};

class FaultPlan {
public:
    // Byte positions count from the first byte sent after this call, across the server's
    // connections; each position is used once.
    void SplitAt(std::vector<uint64_t> positions, int gapMs);
    // Every later write carries at most `size` bytes (0 stops cutting).
    void SplitEvery(size_t size, int gapMs);
    void Delay(int ms) { delayMs_ = ms < 0 ? 0 : ms; }
    void Mute(bool on) { muted_ = on; }
    bool Muted() const { return muted_; }
    // While paused, everything the server sends waits in its connections, in order.
    void Pause(bool on) { paused_ = on; }
    bool Paused() const { return paused_; }
    void CloseAfterNextReply(bool reset) { (reset ? resetAfterNext_ : closeAfterNext_) = true; }
    // The next request whose lower-cased verb equals `verb` ("" = any) gets the error.
    void FailNext(std::string verb, int code, std::string text);
    bool TakeFailure(const std::string& verb, int& code, std::string& text);
    void Clear() { *this = FaultPlan(); }

    // Cuts one reply into the chunks to write, with their earliest send times.
    std::vector<Chunk> Shape(std::string bytes, SimTime now, bool closeAfter);

private:
    struct Failure {
        std::string verb;
        int code = 0;
        std::string text;
    };
    std::vector<uint64_t> splitPositions_;
    uint64_t offset_ = 0;
    size_t pieceSize_ = 0;
    int gapMs_ = 20;
    int delayMs_ = 0;
    bool muted_ = false;
    bool paused_ = false;
    bool closeAfterNext_ = false;
    bool resetAfterNext_ = false;
    std::deque<Failure> failures_;
};

}  // namespace kxsim
