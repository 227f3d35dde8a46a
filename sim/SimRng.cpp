/*
 * Mixes a stepped 64-bit counter into each output.
 */
#include "sim/SimRng.h"

namespace kxsim {

uint64_t SimRng::Next() {
    // The step is odd, so the wrapping state takes all 2^64 values before repeating.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace kxsim
