// Floods of pushed order images reaching a started engine as its connections
// queue them: nothing is lost or applied twice, however the images are cut
// into items and whether or not the host polls meanwhile.
#include <gtest/gtest.h>

#include <thread>

#include "engine/TestQueue.h"
#include "platform/Clock.h"
#include "tests/support/OrderFlood.h"

namespace {

using kxtest::OrderFlood;

class InboundFlood : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.Start(0), 1); }

    // Polls GetDataId until it reads items, at most 60 s.
    bool DispatchedItems(int items) {
        const uint32_t start = KxTickCount();
        while (engine.GetDataId() != items) {
            if (KxTickCount() - start > 60000) return false;
            KxSleep(2);
        }
        return true;
    }

    CKestrix engine;
};

TEST_F(InboundFlood, ABurstOfAHundredThousandMessagesInOneItemIsAppliedWhole) {
    constexpr int kImages = 100000;
    const OrderFlood flood(10000);
    KxTestQueueItem(engine, 2, flood.Item(0, kImages));
    ASSERT_TRUE(DispatchedItems(1));
    EXPECT_EQ(engine.GetOrderID(), kxtest::ChangeIdAfter(kImages));
    EXPECT_EQ(kxtest::EngineBook(engine), flood.Book(kImages));
}

TEST_F(InboundFlood, AHostThatDoesNotPollFindsEveryImageAppliedOnce) {
    // A connection thread queues 400 items of 100 images while the host
    // thread looks at nothing; then the host reads once.
    constexpr int kItems = 400;
    constexpr int kPerItem = 100;
    const OrderFlood flood(1000);
    std::thread net([&] {
        for (int i = 0; i < kItems; ++i) KxTestQueueItem(engine, 2, flood.Item(i * kPerItem, kPerItem));
    });
    net.join();
    ASSERT_TRUE(DispatchedItems(kItems));
    EXPECT_EQ(engine.GetOrderID(), kxtest::ChangeIdAfter(kItems * kPerItem));
    EXPECT_EQ(kxtest::EngineBook(engine), flood.Book(kItems * kPerItem));
}

TEST_F(InboundFlood, ItemsFromThreeConnectionsAtOnceAreAllApplied) {
    // Each connection pushes its own orders; the book ends with all of them.
    constexpr int kItems = 200;
    std::vector<std::thread> nets;
    for (int id = 1; id <= 3; ++id)
        nets.emplace_back([&, id] {
            for (int i = 0; i < kItems; ++i)
                KxTestQueueItem(engine, id,
                                CString(OrderFlood::Image("C" + std::to_string(id) + "-" + std::to_string(i), i)));
        });
    for (std::thread& net : nets) net.join();
    ASSERT_TRUE(DispatchedItems(3 * kItems));
    EXPECT_EQ(engine.GetOrderID(), 3 * kItems);
    EXPECT_EQ(kxtest::EngineBook(engine).size(), 3u * kItems);
}

}  // namespace
