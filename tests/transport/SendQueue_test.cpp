#include "transport/SendQueue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// A socket pair whose writing end takes only a little before it is full.
class SendQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        const int small = 4096;
        ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    void TearDown() override {
        if (pair[0] >= 0) ::close(pair[0]);
        ::close(pair[1]);
    }
    std::string ReadAll() {
        std::string got;
        char buffer[65536];
        for (ssize_t n; (n = ::recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) got.append(buffer, static_cast<size_t>(n));
        return got;
    }
    int pair[2] = {-1, -1};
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
    received += ReadAll();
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

TEST_F(SendQueueTest, AGonePeerIsAFailureForGood) {
    ::close(pair[1]);
    pair[1] = ::socket(AF_UNIX, SOCK_STREAM, 0);  // something for TearDown to close
    ASSERT_TRUE(queue.Push("line\r\n", 6));
    EXPECT_EQ(queue.Flush(pair[0]), EPIPE);
}

}  // namespace
