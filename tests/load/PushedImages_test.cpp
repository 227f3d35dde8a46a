// A server pushes a long stream of order images over loopback, written in
// large and uneven pieces: the engine's book ends as the last image of each
// order said, and the order change counter advanced exactly once per image.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/NetEngineFixture.h"
#include "tests/support/OrderFlood.h"
#include "tests/support/SoakSize.h"

namespace {

using kxtest::OrderFlood;

class PushedImages : public NetEngineTest {};

TEST_F(PushedImages, TheBookEndsAsSentWithEveryImageCountedOnce) {
    const int images = kxtest::SoakSize(20000, 1000000);
    constexpr int kOrders = 10000;
    const OrderFlood flood(kOrders);

    LoopbackServer ssm;
    LoopbackServer its;
    ConnectOnline(*engine, ssm, its);

    // Uneven writes, so images are cut across receives anywhere.
    int sent = 0;
    for (int round = 0; sent < images; ++round) {
        const int count = std::min(images - sent, 1000 + (round * 7919) % 9000);
        ASSERT_TRUE(its.Send(flood.Item(sent, count).ToStdString()));
        sent += count;
    }
    // One more order last: once it is in the book, every image before it has been applied.
    ASSERT_TRUE(its.Send(OrderFlood::Image("LAST", 1)));
    const int expectedId = kxtest::ChangeIdAfter(static_cast<long long>(images) + 1);
    std::map<std::string, std::string> book;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (engine->GetOrderID() != expectedId) return false;
            book = kxtest::EngineBook(*engine);
            return book.count("LAST") == 1;
        },
        kxtest::SoakSize(60000, 600000)))
        << "order change counter " << engine->GetOrderID() << ", expected " << expectedId;

    std::map<std::string, std::string> expected = flood.Book(images);
    expected["LAST"] = "1";
    EXPECT_EQ(book, expected);
    EXPECT_EQ(engine->GetOrderID(), expectedId);
    EXPECT_EQ(engine->GetSSMStatu(), 2);
    EXPECT_EQ(engine->GetITSStatu(), 2);
}

}  // namespace
