/*
 * Connects to a loopback server on behalf of an owner that is not an engine, and checks that
 * received data, log lines and the stop wish all pass through that owner. The fixture installs
 * LookUp, which turns the connection's key into g_owner. Connect looks the owner up once, and the
 * receive thread then works with what it was handed. Test thread and receive thread use the owner
 * at the same time, so its lists are kept under a mutex and its stop flag is atomic.
 */
#include "transport/ConnectionOwner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/NetConnection.h"
#include "platform/ConnectionState.h"
#include "tests/support/LoopbackServer.h"

namespace {

// An owner that is not an engine: it records what its connection hands it.
class RecordingOwner final : public IConnectionOwner {
public:
    // The connection's number is put in front, so "alpha|0|\r\n" from connection 2 is kept as
    // "2:alpha|0|\r\n". The text is copied, so nothing here depends on the item afterwards.
    void QueueReceived(int connectionId, const CString& item) override {
        std::lock_guard<std::mutex> guard(lock);
        items.emplace_back(std::to_string(connectionId) + ":" + std::string(item.View()));
    }
    bool StopRequested() override { return stop.load(); }
    void RequestStop(bool value) override { stop.store(value); }
    // Keeps the first text and ignores the second argument.
    void Log(const char* plainText, const char*) override {
        std::lock_guard<std::mutex> guard(lock);
        logged.emplace_back(plainText);
    }

    std::vector<std::string> Items() {
        std::lock_guard<std::mutex> guard(lock);
        return items;
    }
    bool Logged(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::string& text : logged)
            if (text == line) return true;
        return false;
    }

    std::atomic<bool> stop{true};  // as a context before its first Connect
    std::mutex lock;
    std::vector<std::string> items;   // lock
    std::vector<std::string> logged;  // lock
};

// The connection's key and its owner; every lookup is counted.
int g_key = 0;
std::shared_ptr<RecordingOwner> g_owner;
// Atomic, so that a lookup made by a receive thread would be counted correctly as well.
std::atomic<int> g_lookups{0};

// Polls every 5 ms and gives up after about 10 s. The condition is tested before the deadline, so
// one that already holds succeeds at once.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A key other than g_key's address, null included, finds no owner.
CConnectionOwnerPtr LookUp(const void* key) {
    ++g_lookups;
    return key == &g_key ? g_owner : nullptr;
}

class ConnectionOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_owner = std::make_shared<RecordingOwner>();
        g_lookups = 0;
        earlier = KxSetConnectionOwnerLookup(LookUp);
        conn.Setup(kItsConnection, 0);
        conn.SetEngine(&g_key);
    }
    void TearDown() override {
        // Close comes first, while the lookup and the owner are still in place, since a receive
        // thread may still be working for that owner.
        conn.Close();
        KxSetConnectionOwnerLookup(earlier);
        g_owner.reset();
    }

    KxConnectionOwnerLookup earlier = nullptr;
    CNetConnection conn;
};

TEST_F(ConnectionOwnerTest, ReceiveThreadWorksForTheOwnerItWasHandedWithoutLookingItUp) {
    LoopbackServer server;
    ASSERT_EQ(conn.Connect("127.0.0.1", server.Port()), 0);
    ASSERT_TRUE(WaitUntil([&] { return conn.GetStatu() == kNetOnline; }));
    EXPECT_FALSE(g_owner->StopRequested());  // Connect cleared the owner's stop wish
    ASSERT_TRUE(server.WaitForClient());

    std::vector<std::string> expected;
    for (int n = 0; n < 20; ++n) {
        const std::string item = "alpha|" + std::to_string(n) + "|\r\n";
        ASSERT_TRUE(server.Send(item));
        expected.push_back("2:" + item);
        // Waiting for each line before sending the next keeps two of them from arriving in one
        // read, so the number of items can be compared after every send.
        ASSERT_TRUE(WaitUntil([&] { return g_owner->Items().size() == expected.size(); }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // a few idle rounds as well
    EXPECT_EQ(g_owner->Items(), expected);
    EXPECT_TRUE(g_owner->Logged("alpha|19|\r\n"));
    EXPECT_EQ(g_lookups.load(), 1);  // once, at Connect

    conn.Close();
    EXPECT_TRUE(g_owner->StopRequested());
}

TEST_F(ConnectionOwnerTest, OwnerAskingToStopEndsTheReceiveThreadThroughItsLog) {
    LoopbackServer server;
    ASSERT_EQ(conn.Connect("127.0.0.1", server.Port()), 0);
    ASSERT_TRUE(WaitUntil([&] { return conn.GetStatu() == kNetOnline; }));
    g_owner->RequestStop(true);
    const std::string exitLine = "port=" + std::to_string(server.Port()) + " NetThread() exit";
    // The exit line must be seen before the late data is sent, otherwise a thread still on its way
    // out might queue it.
    EXPECT_TRUE(WaitUntil([&] { return g_owner->Logged(exitLine); }));
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_TRUE(server.Send("alpha|late|\r\n"));
    // That nothing arrives cannot be waited for, so the test allows a fixed time in which a wrong
    // item would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(g_owner->Items().empty());
}

TEST_F(ConnectionOwnerTest, ConnectionWithoutOwnerQueuesNothing) {
    // With a null key LookUp answers null. Connect still succeeds, but what the server sends must
    // not reach g_owner.
    conn.SetEngine(nullptr);
    LoopbackServer server;
    ASSERT_EQ(conn.Connect("127.0.0.1", server.Port()), 0);
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_TRUE(server.Send("alpha|1|\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(g_owner->Items().empty());
}

}  // namespace
