// Stopping and destroying an engine while its connections still queue
// traffic: the calls return, the book holds exactly the images applied before
// the stop, in order, and nothing runs on a destroyed engine.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/TestQueue.h"
#include "platform/Clock.h"
#include "tests/support/OrderFlood.h"

namespace {

using kxtest::OrderFlood;

// A connection thread that queues one new order per item until told to stop
// or until it has queued a bounded number.
class Feeder {
public:
    explicit Feeder(CKestrix& engine)
        : m_thread([this, &engine] {
              for (int seq = 0; seq < kMaxItems && !m_stop.load(); ++seq) {
                  KxTestQueueItem(engine, 2, CString(OrderFlood::Image("F" + std::to_string(seq), seq)));
                  m_queued.store(seq + 1);
                  if (seq % 64 == 0) std::this_thread::yield();
              }
          }) {}
    ~Feeder() { Join(); }

    void Join() {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    int Queued() const { return m_queued.load(); }

    static constexpr int kMaxItems = 200000;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queued{0};
    std::thread m_thread;
};

// The book is F0 .. F(n-1) with nothing missing or doubled, and the counter says n.
void ExpectAPrefixOfTheFeed(CKestrix& engine) {
    USER_QX_DATA::order order;
    engine.GetOrder(order);
    const int rows = static_cast<int>(order.rows.GetSize());
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(order.rows[i].orderNo, ("F" + std::to_string(i)).c_str()) << "row " << i;
        ASSERT_EQ(order.rows[i].quantity, std::to_string(i).c_str()) << "row " << i;
    }
    EXPECT_EQ(engine.GetOrderID(), kxtest::ChangeIdAfter(rows));
}

void WaitForTraffic(CKestrix& engine) {
    const uint32_t start = KxTickCount();
    while (engine.GetOrderID() < 50 && KxTickCount() - start < 30000) KxSleep(1);
}

class EngineShutdown : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineShutdown, WhileItemsFlowLeavesTheBookAsAppliedAndStopsApplying) {
    const std::string how = GetParam();
    auto engine = std::make_unique<CKestrix>();
    ASSERT_EQ(engine->Start(0), 1);
    Feeder feeder(*engine);
    WaitForTraffic(*engine);

    if (how == "Stop") {
        EXPECT_EQ(engine->Stop(), 1);
    } else if (how == "StopNet") {
        engine->StopNet();  // the stop flag alone holds the worker
    } else {
        engine->StopNet();
        EXPECT_EQ(engine->Stop(), 1);
    }
    KxSleep(100);  // StopNet does not wait: the item in the worker's hand may still apply
    const int idAfterStop = engine->GetOrderID();
    KxSleep(200);
    feeder.Join();
    EXPECT_EQ(engine->GetOrderID(), idAfterStop) << "images applied after the stop";
    ExpectAPrefixOfTheFeed(*engine);
    engine.reset();  // with items still queued
}

INSTANTIATE_TEST_SUITE_P(Calls, EngineShutdown, ::testing::Values("Stop", "StopNet", "StopNetThenStop"),
                         [](const auto& info) { return std::string(info.param); });

TEST(EngineDestruction, WhileItemsFlowReturnsAndTheFeedFindsNoEngine) {
    auto engine = std::make_unique<CKestrix>();
    ASSERT_EQ(engine->Start(0), 1);
    Feeder feeder(*engine);
    WaitForTraffic(*engine);
    engine.reset();  // the feeder goes on queueing for an engine that is gone
    KxSleep(50);
    feeder.Join();
    EXPECT_GT(feeder.Queued(), 0);
}

TEST(EngineDestruction, OnAnotherHostThreadThanTheOneThatMadeIt) {
    std::unique_ptr<CKestrix> engine;
    std::thread maker([&] {
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(0), 1);
        KxTestQueueItem(*engine, 2, OrderFlood(10).Item(0, 100));
    });
    maker.join();
    ASSERT_NE(engine, nullptr);
    const uint32_t start = KxTickCount();
    while (engine->GetDataId() < 1 && KxTickCount() - start < 30000) KxSleep(1);
    std::thread destroyer([&] { engine.reset(); });
    destroyer.join();
    EXPECT_EQ(engine, nullptr);

    // A new engine on this thread works as before.
    CKestrix next;
    ASSERT_EQ(next.Start(0), 1);
    KxTestQueueItem(next, 2, OrderFlood(10).Item(0, 10));
    while (next.GetOrderID() < 10 && KxTickCount() - start < 60000) KxSleep(1);
    EXPECT_EQ(next.GetOrderID(), 10);
}

}  // namespace
