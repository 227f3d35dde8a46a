// Sizes of the load and soak tests: short by default, so every CI run stays
// quick; KESTRIX_SOAK=1 in the environment (make soak) selects the long runs.
#pragma once

#include <cstdlib>
#include <cstring>

namespace kxtest {

inline bool SoakLong() {
    const char* soak = std::getenv("KESTRIX_SOAK");
    return soak != nullptr && std::strcmp(soak, "0") != 0 && *soak != '\0';
}

// The short size in a plain run, the long one under make soak.
template <class T>
T SoakSize(T shortSize, T longSize) {
    return SoakLong() ? longSize : shortSize;
}

}  // namespace kxtest
