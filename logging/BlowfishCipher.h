#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "logging/BlowfishTables.h"

// Blowfish: 64-bit blocks, 16 rounds, each block read as two big-endian
// 32-bit halves. SetKey computes the key schedule once; the schedule is then
// only read, so one object may encrypt and decrypt any number of buffers
// (from several threads) and every buffer comes out as with a fresh schedule.
class CBlowfishCipher {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };
    static constexpr size_t kBlockSize = 8;
    static constexpr size_t kMaxKeyLength = 56;
    using Block = std::array<unsigned char, kBlockSize>;

    CBlowfishCipher() = default;

    // Key set-up: at most the first 56 key bytes are used. The chaining block
    // is where CBC and CFB start for every buffer. A key of length 0 throws
    // std::invalid_argument("Incorrect key length").
    void SetKey(const unsigned char* key, size_t length, const Block& chain = Block{});

    // In-place, in the given mode. A length of 0 or not a multiple of 8 throws
    // std::length_error("Incorrect buffer length") and leaves the buffer as it was;
    // a mode other than ECB, CBC or CFB throws std::invalid_argument.
    void Encrypt(unsigned char* buffer, size_t length, int mode = ECB) const;
    void Decrypt(unsigned char* buffer, size_t length, int mode = ECB) const;

private:
    uint32_t F(uint32_t x) const {
        return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
    }
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;
    // ECB over whole groups of kLanes blocks, the blocks' rounds interleaved:
    // one block's rounds are a chain of dependent table loads, so independent
    // blocks side by side keep the core busy. Returns the bytes done.
    // Decryption is the same rounds with the P-array taken backwards.
    static constexpr size_t kLanes = 4;
    template <bool kDecrypt>
    size_t CipherLanes(unsigned char* buffer, size_t length) const;

    uint32_t m_p[kBlowfishRounds + 2] = {};
    uint32_t m_s[4][256] = {};
    Block m_chain{};
};
