#include "engine/SpinBudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Reply waits begun for the length of a scope, as blocking calls would.
class CWaits {
public:
    explicit CWaits(int n) : m_n(n) {
        for (int i = 0; i < m_n; ++i) KxReplyWaitBegan();
    }
    ~CWaits() {
        for (int i = 0; i < m_n; ++i) KxReplyWaitEnded();
    }

private:
    int m_n;
};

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

// Waits and spinners together never pass the CPUs: each wait in progress
// leaves one CPU fewer for spinning, and a wait or spin that ends gives it back.
TEST(SpinBudget, SpinnersAndWaitsFitTheCpus) {
    const int cpus = KxUsableCpus();
    struct Case {
        int waits;
        int slots;
    };
    const Case cases[] = {{0, cpus}, {1, cpus - 1}, {cpus - 1, 1}, {cpus, 0}, {cpus + 60, 0}};
    for (const Case& c : cases) {
        CWaits waits(c.waits);
        EXPECT_EQ(TakeAll(cpus + 1).size(), static_cast<size_t>(c.slots)) << c.waits << " waits of " << cpus;
    }
    // Everything given back: the whole budget is free again.
    EXPECT_EQ(TakeAll(cpus + 1).size(), static_cast<size_t>(cpus));
}

TEST(SpinBudget, AnEndedWaitMakesRoomForASpin) {
    const int cpus = KxUsableCpus();
    auto waits = std::make_unique<CWaits>(cpus);
    EXPECT_FALSE(CSpinSlot().Held());
    waits.reset();
    CSpinSlot slot;
    EXPECT_TRUE(slot.Held());
}

}  // namespace
