/*
 * Turns the raw chunks of a connection into answer lines. Received bytes collect in one buffer
 * that outlives a call, so a second answer that came in the same chunk is kept for the next read.
 */
#include "tests/sim/ControlClient.h"

#include <chrono>

std::optional<std::string> ControlClient::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (socket_) {
        size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        // The deadline is set once, so pieces that trickle in shorten the remaining wait instead
        // of restarting it.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::vector<std::string> chunks = socket_->ReadChunks(1, static_cast<int>(left.count()));
        if (chunks.empty()) break;  // time-out or closed
        for (const std::string& chunk : chunks) buffer_ += chunk;
    }
    return std::nullopt;
}

std::string ControlClient::Ask(const std::string& command, int timeoutMs) {
    Send(command + "\n");
    return ReadLine(timeoutMs).value_or("<no answer>");
}
