#include "store/RowIndex.h"

#include <random>

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t Mix(uint64_t x) noexcept {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    return x;
}

uint64_t MakeSeed() noexcept {
    try {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        return reinterpret_cast<uintptr_t>(&kMultiplier) * kMultiplier;  // no entropy source: the load address
    }
}

}  // namespace

uint64_t KxRowKeyHash(std::string_view key) noexcept {
    static const uint64_t seed = MakeSeed();
    uint64_t h = seed ^ (key.size() * kMultiplier);
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        h = Mix(h ^ word) * kMultiplier;
    }
    if (i < key.size()) {
        uint64_t word = 0;
        std::memcpy(&word, key.data() + i, key.size() - i);
        h = Mix(h ^ word) * kMultiplier;
    }
    return Mix(h);
}
