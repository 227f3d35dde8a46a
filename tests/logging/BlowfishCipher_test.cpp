/*
 * Checks the block cipher against known ciphertexts, and against its own results where no known
 * answer is at hand. The helpers turn literals into byte vectors and hand out a cipher that
 * already has its key. The tests encrypt a buffer in place, compare it, and mostly decrypt it with
 * the same object to get the plaintext back. Buffers must be whole 8-byte blocks; other lengths
 * are refused by an exception. A cipher keeps its key and initial chaining block between calls,
 * but carries no chaining over from one call to the next.
 */
#include "logging/BlowfishCipher.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads two digits at a time as one byte, so "4EF9" gives 0x4E and 0xF9. The i + 1 bound drops an
// odd last digit, and empty text gives an empty vector.
std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Takes the characters without a terminating zero, so a text of eight letters is exactly one
// block.
std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The chaining block matters in CBC and CFB; tests that use ECB leave it out.
CBlowfishCipher Keyed(const std::vector<unsigned char>& key, const CBlowfishCipher::Block& chain = {}) {
    CBlowfishCipher cipher;
    cipher.SetKey(key.data(), key.size(), chain);
    return cipher;
}

struct Vector {
    std::vector<unsigned char> key;
    std::vector<unsigned char> plain;
    // Kept as text because it also labels a failed comparison.
    std::string cipherHex;
};

}  // namespace

TEST(BlowfishCipher, PublishedVectorsInEcb) {
    const Vector vectors[] = {
        {FromHex("0000000000000000"), FromHex("0000000000000000"), "4EF997456198DD78"},
        {FromHex("FFFFFFFFFFFFFFFF"), FromHex("FFFFFFFFFFFFFFFF"), "51866FD5B85ECB8A"},
        {FromHex("3000000000000000"), FromHex("1000000000000001"), "7D856F9A613063F2"},
        {FromHex("0123456789ABCDEF"), FromHex("1111111111111111"), "61F9C3802281B096"},
        {FromHex("FEDCBA9876543210"), FromHex("0123456789ABCDEF"), "0ACEAB0FC6A0A28D"},
        {Bytes("MOLV_PYX"), Bytes("abcdefgh"), "9A0C1EF4626C3A42"},
    };
    for (const Vector& v : vectors) {
        CBlowfishCipher cipher = Keyed(v.key);
        // The cipher overwrites its input, so it works on a copy and v.plain stays intact for the
        // check after decryption.
        std::vector<unsigned char> buffer = v.plain;
        cipher.Encrypt(buffer.data(), buffer.size(), CBlowfishCipher::ECB);
        EXPECT_EQ(buffer, FromHex(v.cipherHex)) << v.cipherHex;
        cipher.Decrypt(buffer.data(), buffer.size(), CBlowfishCipher::ECB);
        EXPECT_EQ(buffer, v.plain) << v.cipherHex;
    }
}

TEST(BlowfishCipher, ChainingModesMatchPublishedVectors) {
    // The classic chaining vectors: 16-byte key, chaining block FEDCBA9876543210,
    // "7654321 Now is the time for " with its terminating zero, zero-padded to 32
    // (the CFB vector covers the first 29 bytes).
    const struct {
        int mode;
        std::string cipherHex;
    } cases[] = {
        {CBlowfishCipher::CBC, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
        {CBlowfishCipher::CFB, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
    };
    CBlowfishCipher cipher =
        Keyed(FromHex("0123456789ABCDEFF0E1D2C3B4A59687"), {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10});
    // One cipher serves both modes without being keyed again, which works because each call starts
    // from the initial chaining block.
    for (const auto& c : cases) {
        std::vector<unsigned char> buffer = Bytes("7654321 Now is the time for ");
        // The text has 28 characters; four zeros make it 32 bytes, or four blocks, and the first
        // of them stands for the terminating zero.
        buffer.resize(32, 0);
        const std::vector<unsigned char> plain = buffer;
        cipher.Encrypt(buffer.data(), buffer.size(), c.mode);
        std::vector<unsigned char> expected = FromHex(c.cipherHex);
        // Compares as many bytes as the vector has: 32 for CBC, 29 for CFB. The last three CFB
        // bytes are checked by the round trip below alone.
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + expected.size()), expected)
            << "mode " << c.mode;
        cipher.Decrypt(buffer.data(), buffer.size(), c.mode);
        EXPECT_EQ(buffer, plain) << "mode " << c.mode;
    }
}

TEST(BlowfishCipher, ChainingModesHideRepeatedBlocksAndRestartEveryCall) {
    CBlowfishCipher cipher = Keyed(Bytes("a longer key of twenty-nine b"), {1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<unsigned char> plain = Bytes("same 8b same 8b same 8b tail....");
    for (int mode : {CBlowfishCipher::CBC, CBlowfishCipher::CFB}) {
        std::vector<unsigned char> buffer = plain;
        cipher.Encrypt(buffer.data(), buffer.size(), mode);
        EXPECT_NE(buffer, plain);
        // The first two plaintext blocks are both "same 8b ", so ECB would give two equal
        // ciphertext blocks here; chaining must make them differ.
        EXPECT_NE(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 8),
                  std::vector<unsigned char>(buffer.begin() + 8, buffer.begin() + 16))
            << "mode " << mode;
        // Every call starts again from the initial chaining block.
        std::vector<unsigned char> again = plain;
        cipher.Encrypt(again.data(), again.size(), mode);
        EXPECT_EQ(again, buffer) << "mode " << mode;
        cipher.Decrypt(buffer.data(), buffer.size(), mode);
        EXPECT_EQ(buffer, plain) << "mode " << mode;
    }
}

TEST(BlowfishCipher, BadBufferLengthThrowsAndLeavesBufferAlone) {
    CBlowfishCipher cipher = Keyed(Bytes("MOLV_PYX"));
    std::vector<unsigned char> buffer = Bytes("0123456789");
    // All three lengths fit in the 10-byte buffer. Zero is a multiple of 8 and still has to be
    // refused.
    for (size_t length : {size_t{0}, size_t{7}, size_t{9}}) {
        for (int mode : {CBlowfishCipher::ECB, CBlowfishCipher::CBC, CBlowfishCipher::CFB}) {
            try {
                cipher.Encrypt(buffer.data(), length, mode);
                ADD_FAILURE() << "no error for length " << length;
            } catch (const std::length_error& e) {
                EXPECT_STREQ(e.what(), "Incorrect buffer length");
            }
            EXPECT_THROW(cipher.Decrypt(buffer.data(), length, mode), std::length_error);
        }
    }
    EXPECT_EQ(buffer, Bytes("0123456789"));
    // The length is valid here, so the mode is what gets refused, and with another exception type
    // than a bad length.
    EXPECT_THROW(cipher.Encrypt(buffer.data(), 8, 3), std::invalid_argument);
}

TEST(BlowfishCipher, KeyBeyondFiftySixBytesIsIgnoredAndEmptyKeyRefused) {
    std::vector<unsigned char> key56(56);
    for (size_t i = 0; i < key56.size(); ++i) key56[i] = static_cast<unsigned char>(i * 7 + 1);
    std::vector<unsigned char> key60 = key56;
    // The first 56 bytes are the same in both keys, so equal ciphertexts show that the four extra
    // bytes had no effect.
    key60.insert(key60.end(), {9, 9, 9, 9});
    std::vector<unsigned char> a = Bytes("abcdefgh"), b = a;
    Keyed(key56).Encrypt(a.data(), a.size());
    Keyed(key60).Encrypt(b.data(), b.size());
    EXPECT_EQ(a, b);

    CBlowfishCipher cipher;
    // The pointer is valid, so the zero length alone must cause the refusal.
    EXPECT_THROW(cipher.SetKey(key56.data(), 0), std::invalid_argument);
}

// Long buffers are done several blocks side by side: every length, whole
// groups and a tail, must give each block's own ECB result (a buffer of one
// block is done alone) and come back on decryption, whole or block by block.
TEST(BlowfishCipher, LongBuffersMatchBlockByBlockAndRoundTrip) {
    CBlowfishCipher cipher = Keyed(Bytes("MOLV_PYX"));
    // A fixed seed gives the same plaintexts on every run, so a failure can be repeated.
    std::mt19937 random(20261218);
    // Every length is a multiple of 8, from 1 block to 511, with odd and even block counts so that
    // group sizes above one meet a tail.
    for (size_t length : {size_t{8}, size_t{16}, size_t{24}, size_t{32}, size_t{40}, size_t{56}, size_t{64},
                          size_t{160}, size_t{1000}, size_t{4088}}) {
        std::vector<unsigned char> plain(length);
        for (unsigned char& byte : plain) byte = static_cast<unsigned char>(random());
        std::vector<unsigned char> whole = plain, single = plain;
        cipher.Encrypt(whole.data(), whole.size(), CBlowfishCipher::ECB);
        for (size_t at = 0; at < length; at += 8) cipher.Encrypt(single.data() + at, 8, CBlowfishCipher::ECB);
        EXPECT_EQ(whole, single) << "length " << length;

        for (size_t at = 0; at < length; at += 8) cipher.Decrypt(single.data() + at, 8, CBlowfishCipher::ECB);
        EXPECT_EQ(single, plain) << "length " << length;
        cipher.Decrypt(whole.data(), whole.size(), CBlowfishCipher::ECB);
        EXPECT_EQ(whole, plain) << "length " << length;
    }
}
