#include "sim/TrafficRecorder.h"

namespace kxsim {

void TrafficRecorder::AddReceived(int server, const std::string& line) {
    if (server < 0 || server >= kServers) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        received_[server].push_back(line);
    }
    changed_.notify_all();
}

void TrafficRecorder::AddSent(int server, const std::string& bytes) {
    if (server < 0 || server >= kServers) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find("\r\n", start);
            sent_[server].push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
    }
    changed_.notify_all();
}

std::vector<std::string> TrafficRecorder::Received(int server) const {
    std::lock_guard<std::mutex> guard(lock_);
    return server >= 0 && server < kServers ? received_[server] : std::vector<std::string>{};
}

std::vector<std::string> TrafficRecorder::Sent(int server) const {
    std::lock_guard<std::mutex> guard(lock_);
    return server >= 0 && server < kServers ? sent_[server] : std::vector<std::string>{};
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

bool TrafficRecorder::Wait(const std::vector<std::string> (&lists)[kServers], int server,
                      const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
                      std::string* found) const {
    if (server < 0 || server >= kServers) return false;
    std::unique_lock<std::mutex> guard(lock_);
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
