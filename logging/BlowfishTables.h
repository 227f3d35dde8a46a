#pragma once

#include <cstdint>

inline constexpr int kBlowfishRounds = 16;

// Blowfish's published initial sub-keys (18 words) and S-boxes (4 x 256 words).
extern const uint32_t kBlowfishInitP[kBlowfishRounds + 2];
extern const uint32_t kBlowfishInitS[4][256];
