#include "platform/SpinBudget.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/CallsInFlight.h"

namespace {

// Slots taken one after another until one is refused; all of them held.
std::vector<std::unique_ptr<CSpinSlot>> TakeAll(int atMost) {
    std::vector<std::unique_ptr<CSpinSlot>> slots;
    for (int i = 0; i < atMost; ++i) {
        auto slot = std::make_unique<CSpinSlot>();
        if (!slot->Held()) break;
        slots.push_back(std::move(slot));
    }
    return slots;
}

TEST(SpinBudget, UsableCpusCountsAtLeastOne) { EXPECT_GE(KxUsableCpus(), 1); }

// Calls and spinners together never pass the CPUs: each call in flight
// leaves one CPU fewer for spinning, and a call or spin that ends gives it back.
TEST(SpinBudget, SpinnersAndCallsFitTheCpus) {
    const int cpus = KxUsableCpus();
    struct Case {
        int calls;
        int slots;
    };
    const Case cases[] = {{0, cpus}, {1, cpus - 1}, {cpus - 1, 1}, {cpus, 0}, {cpus + 20, 0}};
    for (const Case& c : cases) {
        CCallsInFlight calls(c.calls);
        // Whether a CPU is to spare follows the same count, and asking takes nothing.
        EXPECT_EQ(KxCpuToSpare(), c.slots > 0) << c.calls << " calls of " << cpus;
        const auto held = TakeAll(cpus + 1);
        EXPECT_EQ(held.size(), static_cast<size_t>(c.slots)) << c.calls << " calls of " << cpus;
        EXPECT_FALSE(KxCpuToSpare()) << "every slot taken";
    }
    // Everything given back: the whole budget is free again.
    EXPECT_EQ(TakeAll(cpus + 1).size(), static_cast<size_t>(cpus));
}

TEST(SpinBudget, AnEndedCallMakesRoomForASpin) {
    const int cpus = KxUsableCpus();
    auto calls = std::make_unique<CCallsInFlight>(cpus);
    EXPECT_FALSE(CSpinSlot().Held());
    calls.reset();
    CSpinSlot slot;
    EXPECT_TRUE(slot.Held());
}

// A call's own reply wait is not a second call: marks nested on one thread count once.
TEST(SpinBudget, NestedMarksOnOneThreadCountOnce) {
    const int cpus = KxUsableCpus();
    CCallInFlight call;
    {
        CCallInFlight itsWait;
        EXPECT_EQ(TakeAll(cpus + 1).size(), static_cast<size_t>(cpus - 1));
    }
    EXPECT_EQ(TakeAll(cpus + 1).size(), static_cast<size_t>(cpus - 1)) << "the outer mark still counts";
}

}  // namespace
