// The engine's hook slot: whether a hook is registered is read without the
// slot's lock (the worker asks once per item), and always agrees with what
// Set last registered and with whether Post takes an event.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/EventHook.h"

namespace {

void Hook(const KxEvent*, void*) {}

TEST(EventHookSlot, RegisteredFollowsSetAndAgreesWithPost) {
    CEventHookSlot slot;
    KxEvent event{};
    event.kind = kKxEventOther;
    EXPECT_FALSE(slot.Registered());
    EXPECT_FALSE(slot.Post(event));
    slot.Set(Hook, nullptr);
    EXPECT_TRUE(slot.Registered());
    EXPECT_TRUE(slot.Post(event));
    slot.Set(nullptr, nullptr);
    EXPECT_FALSE(slot.Registered());
    EXPECT_FALSE(slot.Post(event));
    EXPECT_TRUE(slot.TakeAll().empty());  // removing the hook drops what was queued
}

// A host thread registering and removing the hook while another asks and
// posts, as the worker and the receive threads do: no race (TSan), and once
// the host's last Set returned the answer is final.
TEST(EventHookSlot, SetWhileOthersAskAndPost) {
    CEventHookSlot slot;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        KxEvent event{};
        event.kind = kKxEventOther;
        while (!done.load()) {
            if (slot.Registered()) slot.Post(event);
            slot.TakeAll();
        }
    });
    for (int round = 0; round < 20000; ++round) slot.Set(round % 2 == 0 ? Hook : nullptr, nullptr);
    slot.Set(nullptr, nullptr);
    EXPECT_FALSE(slot.Registered());
    done.store(true);
    asker.join();
    EXPECT_FALSE(slot.Registered());
    EXPECT_TRUE(slot.TakeAll().empty());
}

}  // namespace
