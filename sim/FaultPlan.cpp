/*
 * Stores the ordered faults and turns a reply into timed chunks. Shape uses up state as it runs:
 * it drops passed split positions, advances the byte offset and clears the close and reset flags,
 * so it must run once per reply, in sending order. Both split calls set the same gap, so the later
 * one wins.
 */
#include "sim/FaultPlan.h"

#include <algorithm>

namespace kxsim {

void FaultPlan::SplitAt(std::vector<uint64_t> positions, int gapMs) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    splitPositions_ = std::move(positions);
    offset_ = 0;
    gapMs_ = gapMs < 0 ? 0 : gapMs;
}

void FaultPlan::SplitEvery(size_t size, int gapMs) {
    pieceSize_ = size;
    gapMs_ = gapMs < 0 ? 0 : gapMs;
}

void FaultPlan::FailNext(std::string verb, int code, std::string text) {
    failures_.push_back(Failure{std::move(verb), code, std::move(text)});
}

// The oldest matching failure is taken and used up; without a match, code and text stay untouched.
bool FaultPlan::TakeFailure(const std::string& verb, int& code, std::string& text) {
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->verb.empty() || it->verb == verb) {
            code = it->code;
            text = it->text;
            failures_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<Chunk> FaultPlan::Shape(std::string bytes, SimTime now, bool closeAfter) {
    std::vector<size_t> cuts;  // offsets inside `bytes` where a new write starts
    uint64_t end = offset_ + bytes.size();
    // With 100 bytes sent and 50 to go, position 120 cuts at 20. Position 150 stays for the next
    // reply, where it equals the offset and needs no cut.
    while (!splitPositions_.empty() && splitPositions_.front() < end) {
        if (splitPositions_.front() > offset_) cuts.push_back(static_cast<size_t>(splitPositions_.front() - offset_));
        splitPositions_.erase(splitPositions_.begin());
    }
    if (pieceSize_ > 0) {
        for (size_t at = pieceSize_; at < bytes.size(); at += pieceSize_) cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    offset_ = end;

    std::vector<Chunk> chunks;
    SimTime at = now + std::chrono::milliseconds(delayMs_);
    size_t start = 0;
    // The end counts as a cut, so even an empty reply gives one chunk to carry the close flags.
    cuts.push_back(bytes.size());
    for (size_t cut : cuts) {
        chunks.push_back(Chunk{bytes.substr(start, cut - start), at});
        at += std::chrono::milliseconds(gapMs_);
        start = cut;
    }
    Chunk& last = chunks.back();
    last.closeAfter = closeAfter || closeAfterNext_ || resetAfterNext_;
    last.reset = resetAfterNext_;
    closeAfterNext_ = resetAfterNext_ = false;
    return chunks;
}

}  // namespace kxsim
