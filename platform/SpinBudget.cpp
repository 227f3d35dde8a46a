#include "platform/SpinBudget.h"

#include <atomic>
#include <thread>

#include "platform/CpuCount.h"

namespace {

// Each on its own cache line: waits change on every blocking call, spinners
// only when a worker spins.
struct alignas(64) CCounter {
    std::atomic<int> value{0};
};

constinit CCounter g_callsInFlight;  // blocking calls in progress, every engine
constinit CCounter g_spinners;       // workers holding a spin slot

thread_local int t_marks = 0;  // CCallInFlight marks alive on this thread

int CountUsableCpus() {
    if (const int n = KxAffinityCpuCount(); n > 0) return n;
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace

int KxUsableCpus() {
    static const int cpus = CountUsableCpus();
    return cpus;
}

CCallInFlight::CCallInFlight() {
    if (t_marks++ == 0) g_callsInFlight.value.fetch_add(1, std::memory_order_relaxed);
}

CCallInFlight::~CCallInFlight() {
    if (--t_marks == 0) g_callsInFlight.value.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

// The budget's one rule: the calls in flight, the spinners and one more fit.
bool OneMoreFits(int spinners) {
    return g_callsInFlight.value.load(std::memory_order_relaxed) + spinners + 1 <= KxUsableCpus();
}

}  // namespace

bool KxCpuToSpare() { return OneMoreFits(g_spinners.value.load(std::memory_order_relaxed)); }

CSpinSlot::CSpinSlot() : m_held(false) {
    // Counts, not a reservation of particular CPUs: a slot taken a moment
    // after a call began merely costs one spin.
    int spinners = g_spinners.value.load(std::memory_order_relaxed);
    while (OneMoreFits(spinners)) {
        if (g_spinners.value.compare_exchange_weak(spinners, spinners + 1, std::memory_order_relaxed)) {
            m_held = true;
            return;
        }
    }
}

CSpinSlot::~CSpinSlot() {
    if (m_held) g_spinners.value.fetch_sub(1, std::memory_order_relaxed);
}
