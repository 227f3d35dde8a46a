// The send path against a peer that takes bytes slowly: lines made from the
// input are queued (CSendQueue) on a non-blocking socket with a small send
// buffer, each written as far as the socket takes it at once, and the rest
// written as the socket has room, as the receive thread does; the peer reads
// in pieces of input-chosen sizes, pausing now and then. Every byte must
// arrive, once, in the order of the sends, and no write may fail.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "transport/SendQueue.h"

namespace {

constexpr size_t kMostBytes = 256 * 1024;

struct Plan {
    std::vector<std::string> lines;  // what is sent, one push each
    std::vector<size_t> pieces;      // how much the peer reads at a time (cycled)
    std::vector<int> pausesUs;       // the pause after each read (cycled)
};

// Input: a byte per line giving its length in KiB-ish steps, then the line
// bytes repeated to that length; the last 8 bytes shape the reader.
Plan Shape(const uint8_t* data, size_t size) {
    Plan plan;
    const size_t head = size > 8 ? size - 8 : 0;
    size_t total = 0;
    for (size_t at = 0; at < head && total < kMostBytes;) {
        const size_t length = 1 + static_cast<size_t>(data[at]) * 97;
        std::string line;
        line.reserve(length);
        for (size_t i = 0; i < length; ++i) line += static_cast<char>(data[(at + 1 + i) % size]);
        total += line.size();
        plan.lines.push_back(std::move(line));
        at += 2;
    }
    for (size_t i = head; i < size; ++i) {
        plan.pieces.push_back(1 + static_cast<size_t>(data[i]) * 41);
        plan.pausesUs.push_back(data[i] % 4 == 0 ? data[i] * 4 : 0);
    }
    if (plan.pieces.empty()) {
        plan.pieces.push_back(4096);
        plan.pausesUs.push_back(0);
    }
    return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Plan plan = Shape(data, size);
    std::string expected;
    for (const std::string& line : plan.lines) expected += line;

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    const int smallBuffer = 4096;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &smallBuffer, sizeof smallBuffer);
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL, 0) | O_NONBLOCK);

    std::string received;
    std::thread peer([&] {
        std::vector<char> buffer(64 * 1024);
        for (size_t turn = 0; received.size() < expected.size(); ++turn) {
            const size_t piece = std::min(plan.pieces[turn % plan.pieces.size()], buffer.size());
            const ssize_t got = ::read(pair[1], buffer.data(), piece);
            if (got <= 0) return;
            received.append(buffer.data(), static_cast<size_t>(got));
            const int pause = plan.pausesUs[turn % plan.pausesUs.size()];
            if (pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
    });
    CSendQueue queue;
    bool allSent = true;
    for (const std::string& line : plan.lines) {
        allSent = allSent && queue.Push(line.data(), line.size()) && queue.Flush(pair[0]) == 0;
        // Now and then the rest waits for room before the next line, as when
        // the receive thread gets its turn between two sends.
        pollfd pfd{pair[0], POLLOUT, 0};
        if (line.size() % 3 == 0 && ::poll(&pfd, 1, 10) > 0) allSent = allSent && queue.Flush(pair[0]) == 0;
    }
    while (allSent && queue.Unsent() > 0) {
        pollfd pfd{pair[0], POLLOUT, 0};
        if (::poll(&pfd, 1, 1000) > 0)
            allSent = queue.Flush(pair[0]) == 0;
        else
            allSent = queue.StalledMs() < 5000;  // the peer always reads again
    }
    ::shutdown(pair[0], SHUT_WR);
    peer.join();
    ::close(pair[0]);
    ::close(pair[1]);
    KX_FUZZ_CHECK(allSent);
    KX_FUZZ_CHECK(received == expected);
    return 0;
}
