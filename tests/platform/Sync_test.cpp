#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kestrix/RecursiveLock.h"
#include "platform/Clock.h"
#include "platform/Event.h"

namespace {

TEST(RecursiveLock, SameThreadTakesItTwice) {
    CRecursiveLock lock;
    CLockGuard outer(lock);
    {
        CLockGuard inner(lock);
        SUCCEED();
    }
    std::atomic<bool> taken{false};
    std::thread other([&] {
        taken = lock.TryLock();
        if (taken) lock.Unlock();
    });
    other.join();
    EXPECT_FALSE(taken) << "another thread must not get a held lock";
}

TEST(RecursiveLock, CopyGetsAFreshLock) {
    CRecursiveLock a;
    CLockGuard held(a);
    CRecursiveLock b(a);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        taken = b.TryLock();
        if (taken) b.Unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(Event, AutoResetConsumesOneSignalManualKeepsIt) {
    CEvent autoEvent(false);
    CEvent manualEvent(true);
    autoEvent.Set();
    manualEvent.Set();
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));
    EXPECT_TRUE(manualEvent.Wait(0));
    EXPECT_TRUE(manualEvent.Wait(0));
    manualEvent.Reset();
    EXPECT_FALSE(manualEvent.Wait(0));
}

TEST(Event, SignalBeforeTheWaitIsNotLost) {
    CEvent e(false);
    e.Set();
    EXPECT_TRUE(e.Wait(5000));
}

TEST(Event, WaitTimesOut) {
    CEvent e(false);
    uint32_t start = KxTickCount();
    EXPECT_FALSE(e.Wait(50));
    EXPECT_GE(KxTickCount() - start, 40u);
}

TEST(Event, WaitForSeveralEarliestSignalledWins) {
    CEvent stop(true), line(false), curr(false);
    CEvent* list[] = {&stop, &line, &curr};
    curr.Set();
    line.Set();
    EXPECT_EQ(WaitForEvents(list, 3, 0), 1);  // line before curr
    EXPECT_EQ(WaitForEvents(list, 3, 0), 2);
    EXPECT_EQ(WaitForEvents(list, 3, 0), kWaitTimeout);
    line.Set();
    stop.Set();
    EXPECT_EQ(WaitForEvents(list, 3, 0), 0);  // stop first, and it stays set
    EXPECT_EQ(WaitForEvents(list, 3, 0), 0);
    stop.Reset();
    EXPECT_EQ(WaitForEvents(list, 3, 0), 1);  // line's signal was not consumed
}

TEST(Event, WaitForSeveralWakesOnALateSignal) {
    CEvent a(false), b(false);
    CEvent* list[] = {&a, nullptr, &b};
    std::thread setter([&] {
        KxSleep(30);
        b.Set();
    });
    EXPECT_EQ(WaitForEvents(list, 3, 5000), 2);
    setter.join();
}

// A spinning wait takes a signal given while it spins, and one given after
// the spin ran out still wakes it from the blocking wait behind the spin.
TEST(Event, SpinningWaitTakesASignalDuringOrAfterTheSpin) {
    struct Case {
        int spinMicros;
        int setAfterMs;
    };
    const Case cases[] = {{2000000, 20}, {1000, 50}};
    for (const Case& c : cases) {
        CEvent stop(true), line(false);
        CEvent* list[] = {&stop, &line};
        std::thread setter([&] {
            KxSleep(c.setAfterMs);
            line.Set();
        });
        EXPECT_EQ(WaitForEvents(list, 2, 5000, c.spinMicros), 1) << "spin " << c.spinMicros;
        setter.join();
        EXPECT_FALSE(line.TryAcquire()) << "the signal was taken by the wait";
    }
}

// The spin is bounded by the wait's own time-out: a long spin never turns a
// short wait, or a look without waiting, into a long one.
TEST(Event, SpinNeverOutlastsTheTimeOut) {
    CEvent e(false);
    CEvent* list[] = {&e};
    uint32_t start = KxTickCount();
    EXPECT_EQ(WaitForEvents(list, 1, 0, 10000000), kWaitTimeout);
    EXPECT_EQ(WaitForEvents(list, 1, 20, 10000000), kWaitTimeout);
    EXPECT_LT(KxTickCount() - start, 5000u);
}

// The spin alone: the earliest signalled event wins and only its signal is
// taken, a signal given while it spins is taken, and with none it gives up
// after its spin without ever blocking. Null entries are skipped.
TEST(Event, SpinForEventsTakesTheEarliestSignalAndNeverBlocks) {
    constexpr int kStop = 0, kLine = 2;
    struct Case {
        const char* name;
        bool stopSet, lineSet;
        int setLineAfterMs;  // negative: not set meanwhile
        int spinMicros;
        int expected;
        bool lineLeftSet;
    };
    const Case cases[] = {
        {"stop before line", true, true, -1, 0, kStop, true},
        {"line alone, no spin", false, true, -1, 0, kLine, false},
        {"nothing, no spin", false, false, -1, 0, kWaitTimeout, false},
        {"nothing, the spin runs out", false, false, -1, 20000, kWaitTimeout, false},
        {"set while spinning", false, false, 10, 5000000, kLine, false},
    };
    for (const Case& c : cases) {
        CEvent stop(true, c.stopSet), line(false, c.lineSet);
        CEvent* list[] = {&stop, nullptr, &line};
        std::thread setter([&] {
            if (c.setLineAfterMs < 0) return;
            KxSleep(c.setLineAfterMs);
            line.Set();
        });
        const uint32_t start = KxTickCount();
        EXPECT_EQ(SpinForEvents(list, 3, c.spinMicros), c.expected) << c.name;
        EXPECT_LT(KxTickCount() - start, 4000u) << c.name;
        setter.join();
        EXPECT_EQ(stop.TryAcquire(), c.stopSet) << c.name << ": a manual-reset signal stays";
        EXPECT_EQ(line.TryAcquire(), c.lineLeftSet) << c.name;
    }
}

TEST(Event, ManyProducersNoLostWakeUps) {
    // Every Set must be matched by a successful wait: with an auto-reset
    // event a consumer may see fewer signals than sets, but never hang while
    // a signal is pending.
    CEvent e(false);
    std::atomic<int> pending{0};
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        while (!done || pending > 0) {
            if (e.Wait(1000)) pending = 0;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        pending = 1;
        e.Set();
    }
    done = true;
    e.Set();
    consumer.join();
    EXPECT_EQ(pending, 0);
}

TEST(Clock, TickCountIsMonotonicAndLocalTimeIsSane) {
    uint32_t a = KxTickCount();
    KxSleep(5);
    uint32_t b = KxTickCount();
    EXPECT_GE(b - a, 4u);
    KxLocalTime t = KxGetLocalTime();
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_LT(t.millisecond, 1000);
}

}  // namespace
