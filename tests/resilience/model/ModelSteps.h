// The model's step generator: a seeded, weighted draw of what happens next in a session, from
// the host's orders to the broker's own actions and the faults of the network and the servers.
// It only chooses; the session (ModelSession.h) carries a step out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace kxmodel {

enum class StepKind {
    // orders the host sends
    kLimit,
    kMarket,
    kStop,
    kStopWithExecution,
    kTimed,
    kOco,
    kOao,
    kOaoStop,
    kChange,
    kCancel,
    // the broker's own actions
    kBrokerFill,
    kBrokerPartFill,
    kBrokerCancel,
    kPriceMove,
    kClockAdvance,
    // faults
    kDropSsm,
    kDropIts,
    kDropCurr,
    kRestart,
    kRestartActingWhileAway,
    kRestartForgetful,
    kKick,
};

struct StepWeight {
    StepKind kind;
    const char* name;
    int weight;
    bool fault;  // the engine reconnects after it (or, for curr, carries on without it)
};

// The draw's table: the weights are relative, out of their sum.
inline constexpr StepWeight kStepWeights[] = {
    {StepKind::kLimit, "limit", 22, false},
    {StepKind::kMarket, "market", 4, false},
    {StepKind::kStop, "stop", 6, false},
    {StepKind::kStopWithExecution, "stop with execution", 3, false},
    {StepKind::kTimed, "timed", 3, false},
    {StepKind::kOco, "oco", 3, false},
    {StepKind::kOao, "oao", 3, false},
    {StepKind::kOaoStop, "oao of stops", 2, false},
    {StepKind::kChange, "change", 9, false},
    {StepKind::kCancel, "cancel", 8, false},
    {StepKind::kBrokerFill, "broker fill", 5, false},
    {StepKind::kBrokerPartFill, "broker part fill", 5, false},
    {StepKind::kBrokerCancel, "broker cancel", 4, false},
    {StepKind::kPriceMove, "price move", 10, false},
    {StepKind::kClockAdvance, "clock advance", 3, false},
    {StepKind::kDropSsm, "drop ssm", 2, true},
    {StepKind::kDropIts, "drop its", 2, true},
    {StepKind::kDropCurr, "drop curr", 1, true},
    {StepKind::kRestart, "restart", 1, true},
    {StepKind::kRestartActingWhileAway, "restart, broker acts while away", 1, true},
    {StepKind::kRestartForgetful, "restart without state", 1, true},
    {StepKind::kKick, "kick-out", 1, true},
};

inline const StepWeight& WeightOf(StepKind kind) {
    for (const StepWeight& w : kStepWeights) {
        if (w.kind == kind) return w;
    }
    return kStepWeights[0];
}

// The seed of a run: KESTRIX_MODEL_SEED when set (to replay a failure), else `fixed` for the
// short runs of every build (the same sessions each time) and a new one for each long run.
inline uint64_t ModelSeed(uint64_t fixed, bool longRun) {
    if (const char* text = std::getenv("KESTRIX_MODEL_SEED"); text != nullptr && *text != '\0')
        return std::strtoull(text, nullptr, 10);
    return longRun ? std::random_device{}() : fixed;
}

class StepGenerator {
public:
    explicit StepGenerator(uint64_t seed) : random_(seed) {
        for (const StepWeight& w : kStepWeights) total_ += w.weight;
    }

    StepKind Next() {
        int pick = Between(0, total_ - 1);
        for (const StepWeight& w : kStepWeights) {
            if (pick < w.weight) return w.kind;
            pick -= w.weight;
        }
        return StepKind::kLimit;
    }

    // A whole number from low to high, both included: the session draws its values here too,
    // so one seed replays the whole run.
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Coin() { return Between(0, 1) == 1; }

private:
    std::mt19937_64 random_;
    int total_ = 0;
};

}  // namespace kxmodel
