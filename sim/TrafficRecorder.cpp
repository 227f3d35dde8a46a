/*
 * Stores traffic in one pair of queues per server, all guarded by one mutex. The add methods
 * append under the lock and then wake every waiter, which scans its queue again from the start.
 * Readers get copies, so nothing they hold changes when later traffic arrives. A server number out
 * of range is ignored when adding and gives an empty, zero or false result when reading.
 */
#include "sim/TrafficRecorder.h"

namespace kxsim {

void TrafficRecorder::AddReceived(int server, const std::string& line) {
    if (server < 0 || server >= kServers) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Keep(received_[server], line);
    }
    // Wakes all waiters, as each may be waiting for a different line, and does so after the lock
    // is released so that they can take it at once.
    changed_.notify_all();
}

void TrafficRecorder::AddSent(int server, const std::string& bytes) {
    if (server < 0 || server >= kServers) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find("\r\n", start);
            // "A\r\nB\r\n" is kept as "A" and "B" with no empty entry after the last CR LF; a tail
            // without CR LF is kept as a message of its own.
            Keep(sent_[server], bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
    }
    changed_.notify_all();
}

void TrafficRecorder::Keep(Lines& lines, std::string line) {
    lines.push_back(std::move(line));
    // Removing one line is enough, because each call adds just one.
    if (limit_ != 0 && lines.size() > limit_) lines.pop_front();
}

std::vector<std::string> TrafficRecorder::Received(int server) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (server < 0 || server >= kServers) return {};
    return {received_[server].begin(), received_[server].end()};
}

std::vector<std::string> TrafficRecorder::Sent(int server) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (server < 0 || server >= kServers) return {};
    return {sent_[server].begin(), sent_[server].end()};
}

size_t TrafficRecorder::CountReceived(int server, const std::string& prefix, std::string* latest) const {
    return Count(received_, server, prefix, latest);
}

size_t TrafficRecorder::CountSent(int server, const std::string& prefix, std::string* latest) const {
    return Count(sent_, server, prefix, latest);
}

size_t TrafficRecorder::Count(const Lines (&lists)[kServers], int server, const std::string& prefix,
                              std::string* latest) const {
    if (server < 0 || server >= kServers) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    size_t count = 0;
    for (const std::string& line : lists[server]) {
        // An empty prefix matches every line, and a line shorter than the prefix matches none.
        // `latest` is left alone when nothing matches.
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        ++count;
        if (latest) *latest = line;
    }
    return count;
}

void TrafficRecorder::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < kServers; ++i) {
        received_[i].clear();
        sent_[i].clear();
    }
}

bool TrafficRecorder::WaitReceived(int server, const std::function<bool(const std::string&)>& match,
                                   std::chrono::milliseconds timeout, std::string* found) const {
    return Wait(received_, server, match, timeout, found);
}

bool TrafficRecorder::WaitSent(int server, const std::function<bool(const std::string&)>& match,
                               std::chrono::milliseconds timeout, std::string* found) const {
    return Wait(sent_, server, match, timeout, found);
}

bool TrafficRecorder::Wait(const Lines (&lists)[kServers], int server,
                           const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
                           std::string* found) const {
    if (server < 0 || server >= kServers) return false;
    std::unique_lock<std::mutex> guard(lock_);
    // The condition is tested before sleeping, so a line already kept succeeds at once. `match`
    // runs with the lock held and must not call this recorder. `found` gets the oldest match,
    // whereas Count reports the newest.
    return changed_.wait_for(guard, timeout, [&] {
        for (const std::string& line : lists[server]) {
            if (match(line)) {
                if (found) *found = line;
                return true;
            }
        }
        return false;
    });
}

}  // namespace kxsim
