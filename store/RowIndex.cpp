#include "store/RowIndex.h"

#include <random>

uint64_t KxRowKeySeed() noexcept {
    try {
        std::random_device device;
        return static_cast<uint64_t>(device()) << 32 ^ device();
    } catch (...) {
        // No entropy source: the load address, which varies between runs.
        return reinterpret_cast<uintptr_t>(&KxRowKeySeed) * kx_row_key::kMultiplier;
    }
}
