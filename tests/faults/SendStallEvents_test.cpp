// A server that stops taking what the engine sends, as the host's event hook
// hears of it: one stall event per stall, with the connection and the unsent
// byte count, whether the queue reached its bound or merely made no progress
// for a while; the connection stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/KestrixInternals.h"
#include "platform/Clock.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/NetEngineFixture.h"
#include "tests/support/TestSockets.h"
#include "transport/NetThread.h"
#include "transport/SendQueue.h"

namespace {

constexpr size_t kLineBytes = 64 * 1024;

// A listening socket that never accepts: the kernel completes a client's
// connect, and then nobody ever reads what the client sends.
class NeverReadingListener {
public:
    NeverReadingListener() : m_socket(ListenLoopback(0, m_port)) {}
    ~NeverReadingListener() {
        if (m_socket != kNoSocket) KxCloseSocket(m_socket);
    }
    NeverReadingListener(const NeverReadingListener&) = delete;
    NeverReadingListener& operator=(const NeverReadingListener&) = delete;
    int Port() const { return m_socket == kNoSocket ? 0 : m_port; }

private:
    int m_port = 0;
    KxSocketHandle m_socket;
};

class SendStallEventsTest : public NetEngineTest {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        recorder.Attach(*engine);
    }
    CNetConnection& Its() { return CKestrixInternals::Its(*engine); }
    void SendLine(char fill) {
        CString line(std::string(kLineBytes - 2, fill).append("\r\n").c_str());
        Its().Send(line);
    }
    std::vector<kxtest::SeenEvent> Stalls() { return recorder.OfKind(kKxEventSendStalled); }

    kxtest::EventRecorder recorder;
};

TEST_F(SendStallEventsTest, AQueueAtItsBoundIsOneStallEventHoweverManyLinesItRefuses) {
    LoopbackServer ssm;
    LoopbackServer its(LoopbackServer::Options::Stalled());
    ASSERT_NO_FATAL_FAILURE(ConnectOnline(*engine, ssm, its));
    // Twice the bound: the kernel's buffers take some megabytes first.
    for (size_t i = 0; i < 2 * CSendQueue::kMaxUnsent / kLineBytes; ++i) SendLine('a');
    ASSERT_TRUE(recorder.WaitForKind(kKxEventSendStalled));
    KxSleep(300);  // a few receive rounds: none may report the same stall again
    const auto stalls = Stalls();
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0].event.connection, 2);
    EXPECT_GT(static_cast<size_t>(stalls[0].event.count), CSendQueue::kMaxUnsent - 2 * kLineBytes);
    EXPECT_LE(static_cast<size_t>(stalls[0].event.count), CSendQueue::kMaxUnsent);
    EXPECT_EQ(engine->GetITSStatu(), 2) << "a stall alone does not end the connection";
}

TEST_F(SendStallEventsTest, BytesThatMakeNoProgressForAWhileAreOneStallEvent) {
    LoopbackServer ssm;
    NeverReadingListener its;
    ASSERT_NE(its.Port(), 0);
    ASSERT_EQ(CKestrixInternals::Ssm(*engine).Connect("127.0.0.1", ssm.Port()), 0);
    ASSERT_EQ(Its().Connect("127.0.0.1", its.Port()), 0);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetITSStatu() == 2; }));
    // Lines until some wait in the queue, far below its bound.
    for (int i = 0; i < 1000 && Its().UnsentBytes() == 0; ++i) SendLine('b');
    const size_t unsent = Its().UnsentBytes();
    ASSERT_GT(unsent, 0u);
    ASSERT_LT(unsent, CSendQueue::kMaxUnsent / 2);
    EXPECT_TRUE(Stalls().empty()) << "nothing was refused";

    ASSERT_TRUE(recorder.WaitForKind(kKxEventSendStalled, 4 * kSendStallReportMs));
    KxSleep(300);
    const auto stalls = Stalls();
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0].event.connection, 2);
    EXPECT_EQ(static_cast<size_t>(stalls[0].event.count), Its().UnsentBytes());
    EXPECT_EQ(engine->GetITSStatu(), 2);
}

}  // namespace
