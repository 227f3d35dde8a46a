// The simulator's only source of chance: a seeded 64-bit generator (splitmix64) whose sequence is
// the same on every platform, so one seed and one sequence of requests give the same replies.
#pragma once

#include <cstdint>

namespace kxsim {

class SimRng {
public:
    explicit SimRng(uint64_t seed = 1) : state_(seed) {}
    uint64_t Next();
    // Uniform in [0, bound) for bound > 0.
    uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }

private:
    uint64_t state_;
};

}  // namespace kxsim
