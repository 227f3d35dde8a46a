#include "transport/SendQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/TestSockets.h"

namespace {

// A connected pair whose writing end takes only a little before it is full;
// the reading end never waits. Windows has no per-call don't-wait flag, so
// there the writing end is non-blocking, as a connection's socket is.
class SendQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectedPair(pair));
        const int small = 4096;
        ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
#if defined(_WIN32)
        ASSERT_TRUE(KxSetNonBlocking(pair[0]));
#endif
        ASSERT_TRUE(KxSetNonBlocking(pair[1]));
    }
    void TearDown() override { ClosePair(pair); }
    std::string ReadAll() {
        std::string got;
        char buffer[65536];
        for (long n; (n = KxReceiveSome(pair[1], buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        return got;
    }
    // What is still on its way (a loopback connection is not instant).
    void ReadRest(std::string& received, size_t expected) {
        short revents = 0;
        while (received.size() < expected && KxWaitSocket(pair[1], POLLIN, 10000, revents) > 0) received += ReadAll();
    }
    KxSocketHandle pair[2] = {kNoSocket, kNoSocket};
    CSendQueue queue;
};

// The two ways a send hands its bytes over: Push then Flush, or Send (which
// skips the copy while nothing waits). Both answer as Push; error is Flush's.
struct Way {
    const char* name;
    bool (*hand)(CSendQueue& queue, KxSocketHandle socket, const std::string& bytes, int& error);
};
const Way kWays[] = {
    {"push then flush",
     [](CSendQueue& queue, KxSocketHandle socket, const std::string& bytes, int& error) {
         if (!queue.Push(bytes.data(), bytes.size())) return false;
         error = queue.Flush(socket);
         return true;
     }},
    {"send", [](CSendQueue& queue, KxSocketHandle socket, const std::string& bytes,
                int& error) { return queue.Send(socket, bytes.data(), bytes.size(), error); }},
};

// The reader drains now and then: sends meet an empty queue, a full buffer
// and bytes still waiting, and every byte arrives once, in order.
TEST_F(SendQueueTest, WritesWhatFitsKeepsTheRestInOrderAndNeverWaits) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        std::string sent, received;
        size_t keptAtMost = 0;
        for (int i = 0; i < 64; ++i) {
            const std::string line(1000 + i, static_cast<char>('a' + i % 26));
            int error = -1;
            ASSERT_TRUE(way.hand(queue, pair[0], line, error));
            EXPECT_EQ(error, 0);  // a full buffer is no failure
            sent += line;
            keptAtMost = std::max(keptAtMost, queue.Unsent());
            if (i % 16 == 15) received += ReadAll();
        }
        EXPECT_GT(keptAtMost, 0u) << "the buffer took everything: nothing was left to keep";
        while (queue.Unsent() > 0) {
            received += ReadAll();
            ASSERT_EQ(queue.Flush(pair[0]), 0);
        }
        ReadRest(received, sent.size());
        EXPECT_EQ(received, sent);
        EXPECT_EQ(queue.StalledMs(), 0);
    }
}

TEST_F(SendQueueTest, RefusesWhatWouldPassTheBoundWhole) {
    const std::string most(CSendQueue::kMaxUnsent - 10, 'x');
    ASSERT_TRUE(queue.Push(most.data(), most.size()));
    EXPECT_FALSE(queue.Push("eleven byte", 11));
    int error = -1;
    EXPECT_FALSE(queue.Send(pair[0], "eleven byte", 11, error)) << "behind waiting bytes";
    EXPECT_TRUE(queue.Push("ten bytes!", 10));
    EXPECT_EQ(queue.Unsent(), CSendQueue::kMaxUnsent);
    EXPECT_GE(queue.StalledMs(), 0);

    CSendQueue empty;
    const std::string tooBig(CSendQueue::kMaxUnsent + 1, 'y');
    EXPECT_FALSE(empty.Send(pair[0], tooBig.data(), tooBig.size(), error)) << "refused before a byte goes out";
    EXPECT_EQ(empty.Unsent(), 0u);
}

// A socket pair fails the first write after the close; over TCP (Windows)
// the peer's reset comes back only after a write reached it.
TEST_F(SendQueueTest, AGonePeerIsAFailureForGood) {
    KxCloseSocket(pair[1]);
    pair[1] = kNoSocket;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        CSendQueue fresh;
        int error = 0;
        for (int attempt = 0; attempt < 200 && error == 0; ++attempt) {
            ASSERT_TRUE(way.hand(fresh, pair[0], "line\r\n", error));
#if defined(_WIN32)
            if (error == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
#else
            break;
#endif
        }
#if defined(_WIN32)
        EXPECT_TRUE(error == WSAECONNRESET || error == WSAECONNABORTED) << error;
#else
        EXPECT_EQ(error, EPIPE);
#endif
        EXPECT_GT(fresh.Unsent(), 0u) << "what failed stays counted, as Flush leaves it";
    }
}

}  // namespace
