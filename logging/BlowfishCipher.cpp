/*
 * Encrypts and decrypts buffers in place with Blowfish in ECB, CBC or CFB mode. SetKey must run
 * first: it fills the P-array and S-boxes that every block operation reads, and stores the
 * starting chain block. Encrypt and Decrypt check their arguments, send whole groups of ECB blocks
 * through CipherLanes and take the rest block by block. Chaining runs on a local copy, so no call
 * changes the object and each buffer starts from the same chain block.
 */
#include "logging/BlowfishCipher.h"

#include <cstring>
#include <stdexcept>

namespace {

// Shifting makes the result independent of the host's byte order: bytes 01 02 03 04 give
// 0x01020304.
uint32_t LoadBig(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void StoreBig(uint32_t v, unsigned char* p) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Runs before any byte is changed, which is what leaves the buffer intact on a throw. The mode is
// tested first, so a call with both arguments wrong reports the mode.
void CheckArguments(size_t length, int mode) {
    if (mode < CBlowfishCipher::ECB || mode > CBlowfishCipher::CFB) throw std::invalid_argument("Incorrect mode");
    if (length == 0 || length % CBlowfishCipher::kBlockSize != 0) throw std::length_error("Incorrect buffer length");
}

void XorBlock(unsigned char* target, const unsigned char* with) {
    for (size_t i = 0; i < CBlowfishCipher::kBlockSize; ++i) target[i] ^= with[i];
}

}  // namespace

void CBlowfishCipher::SetKey(const unsigned char* key, size_t length, const Block& chain) {
    if (key == nullptr || length == 0) throw std::invalid_argument("Incorrect key length");
    if (length > kMaxKeyLength) length = kMaxKeyLength;

    // Starting again from the initial tables lets SetKey be called repeatedly; otherwise a new key
    // would be mixed into the old schedule.
    std::memcpy(m_p, kBlowfishInitP, sizeof m_p);
    std::memcpy(m_s, kBlowfishInitS, sizeof m_s);
    size_t at = 0;
    // The key is repeated until all P words are covered: a 3-byte key supplies bytes 0 1 2 0 to
    // the first word and 1 2 0 1 to the second.
    for (uint32_t& word : m_p) {
        uint32_t data = 0;
        for (int k = 0; k < 4; ++k) {
            data = (data << 8) | key[at];
            at = (at + 1) % length;
        }
        word ^= data;
    }

    // Each result replaces two table entries and is also the input of the next call, which already
    // uses the replaced entries. The order, P-array first and then the boxes, is therefore part of
    // the algorithm.
    uint32_t left = 0, right = 0;
    for (int i = 0; i < kBlowfishRounds + 2; i += 2) {
        EncryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
    m_chain = chain;
}

// Each pass does two rounds with the halves in exchanged roles, which saves swapping them after
// every round. The crossed assignment at the end puts them in output order.
void CBlowfishCipher::EncryptBlock(uint32_t& left, uint32_t& right) const {
    uint32_t l = left, r = right;
    for (int i = 0; i < kBlowfishRounds; i += 2) {
        l ^= m_p[i];
        r ^= F(l);
        r ^= m_p[i + 1];
        l ^= F(r);
    }
    l ^= m_p[kBlowfishRounds];
    r ^= m_p[kBlowfishRounds + 1];
    left = r;
    right = l;
}

// Undoes EncryptBlock by taking the P-array backwards: entries 17 down to 2 in the loop, then 1
// and 0.
void CBlowfishCipher::DecryptBlock(uint32_t& left, uint32_t& right) const {
    uint32_t l = left, r = right;
    for (int i = kBlowfishRounds + 1; i > 1; i -= 2) {
        l ^= m_p[i];
        r ^= F(l);
        r ^= m_p[i - 1];
        l ^= F(r);
    }
    l ^= m_p[1];
    r ^= m_p[0];
    left = r;
    right = l;
}

template <bool kDecrypt>
size_t CBlowfishCipher::CipherLanes(unsigned char* buffer, size_t length) const {
    constexpr size_t group = kLanes * kBlockSize;
    constexpr int last = kBlowfishRounds + 1;
    size_t done = 0;
    // Only full groups of 32 bytes are handled: a length of 72 returns 64 and leaves one block to
    // the caller, and anything under 32 returns 0.
    for (; done + group <= length; done += group) {
        unsigned char* at = buffer + done;
        uint32_t l[kLanes], r[kLanes];
        for (size_t k = 0; k < kLanes; ++k) {
            l[k] = LoadBig(at + k * kBlockSize);
            r[k] = LoadBig(at + k * kBlockSize + 4);
        }
        for (int round = 0; round < kBlowfishRounds; round += 2) {
            // In round 0 encryption picks entries 0 and 1, decryption 17 and 16; in the last pass
            // they pick 14 and 15, or 3 and 2.
            const uint32_t first = m_p[kDecrypt ? last - round : round];
            const uint32_t second = m_p[kDecrypt ? last - round - 1 : round + 1];
            for (size_t k = 0; k < kLanes; ++k) l[k] ^= first;
            for (size_t k = 0; k < kLanes; ++k) r[k] ^= F(l[k]) ^ second;
            for (size_t k = 0; k < kLanes; ++k) l[k] ^= F(r[k]);
        }
        const uint32_t outLeft = m_p[kDecrypt ? 0 : last], outRight = m_p[kDecrypt ? 1 : last - 1];
        for (size_t k = 0; k < kLanes; ++k) {
            StoreBig(r[k] ^ outLeft, at + k * kBlockSize);
            StoreBig(l[k] ^ outRight, at + k * kBlockSize + 4);
        }
    }
    return done;
}

void CBlowfishCipher::Encrypt(unsigned char* buffer, size_t length, int mode) const {
    CheckArguments(length, mode);
    if (mode == ECB) {
        // Whole groups side by side; the last few blocks one at a time below.
        const size_t done = CipherLanes<false>(buffer, length);
        buffer += done;
        length -= done;
    }
    // CBC and CFB start here with the whole buffer, since each block needs the ciphertext of the
    // one before. ECB has at most three blocks left.
    Block chain = m_chain;
    for (unsigned char* block = buffer; block < buffer + length; block += kBlockSize) {
        if (mode == CBC) XorBlock(block, chain.data());
        // CFB encrypts the chaining block and mixes it into the data.
        unsigned char* target = mode == CFB ? chain.data() : block;
        uint32_t left = LoadBig(target), right = LoadBig(target + 4);
        EncryptBlock(left, right);
        StoreBig(left, target);
        StoreBig(right, target + 4);
        if (mode == CFB) XorBlock(block, chain.data());
        // In both chaining modes the block now holds ciphertext, which feeds the next block.
        if (mode != ECB) std::memcpy(chain.data(), block, kBlockSize);
    }
}

void CBlowfishCipher::Decrypt(unsigned char* buffer, size_t length, int mode) const {
    CheckArguments(length, mode);
    if (mode == ECB) {
        const size_t done = CipherLanes<true>(buffer, length);
        buffer += done;
        length -= done;
    }
    Block chain = m_chain;
    Block cipherText;
    for (unsigned char* block = buffer; block < buffer + length; block += kBlockSize) {
        // Saved before the block is overwritten, because the next block chains on the ciphertext,
        // not on the plaintext.
        std::memcpy(cipherText.data(), block, kBlockSize);
        if (mode == CFB) {
            uint32_t left = LoadBig(chain.data()), right = LoadBig(chain.data() + 4);
            // CFB decryption also runs the cipher forwards: it must recreate the same mask that
            // encryption XORed into the data.
            EncryptBlock(left, right);
            StoreBig(left, chain.data());
            StoreBig(right, chain.data() + 4);
            XorBlock(block, chain.data());
        } else {
            uint32_t left = LoadBig(block), right = LoadBig(block + 4);
            DecryptBlock(left, right);
            StoreBig(left, block);
            StoreBig(right, block + 4);
            // The chain still holds the previous ciphertext here, or the starting block for the
            // first one, so it must not be updated earlier.
            if (mode == CBC) XorBlock(block, chain.data());
        }
        chain = cipherText;
    }
}
