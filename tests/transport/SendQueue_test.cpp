#include "transport/SendQueue.h"

#include <gtest/gtest.h>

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
        for (long n; (n = KxReceiveSome(pair[1], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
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

TEST_F(SendQueueTest, WritesWhatFitsKeepsTheRestInOrderAndNeverWaits) {
    std::string sent;
    for (int i = 0; i < 64; ++i) {
        const std::string line(1000 + i, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(queue.Push(line.data(), line.size()));
        EXPECT_EQ(queue.Flush(pair[0]), 0);  // a full buffer is no failure
        sent += line;
    }
    EXPECT_GT(queue.Unsent(), 0u) << "the buffer took everything: nothing was left to keep";
    std::string received;
    while (queue.Unsent() > 0) {
        received += ReadAll();
        ASSERT_EQ(queue.Flush(pair[0]), 0);
    }
    ReadRest(received, sent.size());
    EXPECT_EQ(received, sent);
    EXPECT_EQ(queue.StalledMs(), 0);
}

TEST_F(SendQueueTest, RefusesWhatWouldPassTheBoundWhole) {
    const std::string most(CSendQueue::kMaxUnsent - 10, 'x');
    ASSERT_TRUE(queue.Push(most.data(), most.size()));
    EXPECT_FALSE(queue.Push("eleven byte", 11));
    EXPECT_TRUE(queue.Push("ten bytes!", 10));
    EXPECT_EQ(queue.Unsent(), CSendQueue::kMaxUnsent);
    EXPECT_GE(queue.StalledMs(), 0);
}

// A socket pair fails the first write after the close; over TCP (Windows)
// the peer's reset comes back only after a write reached it.
TEST_F(SendQueueTest, AGonePeerIsAFailureForGood) {
    KxCloseSocket(pair[1]);
    pair[1] = kNoSocket;
    int error = 0;
    for (int attempt = 0; attempt < 200 && error == 0; ++attempt) {
        ASSERT_TRUE(queue.Push("line\r\n", 6));
        error = queue.Flush(pair[0]);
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
}

}  // namespace
