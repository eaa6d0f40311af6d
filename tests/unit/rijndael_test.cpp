/*
 * Tests the Rijndael block cipher and its CBC decryptor against published vectors for several
 * block and key sizes. It also checks the round count, the refusal of unsupported lengths, and
 * agreement with libmcrypt's rijndael-256 through testsupport::mcryptRijndael256 in ECB and CBC
 * modes. A last test checks that key and IV bytes are wiped when the object is destroyed. The
 * string helpers size their output from the input, so a block's length is whatever the test's hex
 * or random data gives it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "app/credentials/rijndael.h"
#include "tests/support/rijndael_reference.h"

namespace {

// Reads pairs of hex digits, so "2b7e" gives the bytes 0x2b and 0x7e. A trailing odd digit is
// ignored because of i + 1 < size, and a non-hex pair makes stoi throw.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string encryptBlock(const Rijndael& cipher, const std::string& block)
{
    // The output takes the input's size, so the input must be exactly the cipher's block length,
    // since the cipher writes one whole block.
    std::string out(block.size(), '\0');
    cipher.encryptBlock(bytesOf(block), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

std::string decryptBlock(const Rijndael& cipher, const std::string& block)
{
    std::string out(block.size(), '\0');
    cipher.decryptBlock(bytesOf(block), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

struct KnownAnswer {
    const char* name;
    const char* key;
    const char* plaintext;
    const char* cipherText;
};

void PrintTo(const KnownAnswer& c, std::ostream* os) { *os << c.name; }

class RijndaelKnownAnswers : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(RijndaelKnownAnswers, EncryptAndDecryptOneBlock)
{
    const auto& c = GetParam();
    const std::string key = fromHex(c.key), plaintext = fromHex(c.plaintext), cipherText = fromHex(c.cipherText);
    // The sizes follow the hex lengths, so 32 hex digits give a 16-byte key, and 64 digits give a
    // 32-byte block.
    const Rijndael cipher(bytesOf(key), key.size(), plaintext.size());
    EXPECT_EQ(encryptBlock(cipher, plaintext), cipherText);
    EXPECT_EQ(decryptBlock(cipher, cipherText), plaintext);
}

// Published vectors: the designers' worked example extended to every block and key length
// (B. Gladman's table for Rijndael), the NESSIE Rijndael-256-256 set and FIPS-197 for the
// 128-bit block.
INSTANTIATE_TEST_SUITE_P(
    Published, RijndaelKnownAnswers,
    ::testing::Values(
        KnownAnswer{"block256key128", "2b7e151628aed2a6abf7158809cf4f3c",
                    "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
                    "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
        KnownAnswer{"block256key192", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
                    "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
                    "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
        KnownAnswer{"block256key256", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
                    "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
                    "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
        KnownAnswer{"block256key256ZeroText", "8000000000000000000000000000000000000000000000000000000000000000",
                    "0000000000000000000000000000000000000000000000000000000000000000",
                    "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"},
        KnownAnswer{"block192key128", "2b7e151628aed2a6abf7158809cf4f3c",
                    "3243f6a8885a308d313198a2e03707344a4093822299f31d",
                    "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
        KnownAnswer{"block128key128Fips197", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
                    "69c4e0d86a7b0430d8cdb78070b4c55a"},
        KnownAnswer{"block128key256Fips197", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                    "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"}),
    [](const auto& info) { return std::string(info.param.name); });

// A column is four bytes. So 32 bytes are 8 columns and 8 + 6 = 14 rounds, 24 bytes are 6 columns
// and 12 rounds, and 16 and 16 give 4 + 6 = 10. Whichever of key or block is larger decides.
TEST(Rijndael, RoundsAreTheLargerColumnCountPlusSix)
{
    const std::string key(32, 'k');
    EXPECT_EQ(Rijndael(bytesOf(key), 16, 32).rounds(), 14u);
    EXPECT_EQ(Rijndael(bytesOf(key), 16, 24).rounds(), 12u);
    EXPECT_EQ(Rijndael(bytesOf(key), 24, 16).rounds(), 12u);
    EXPECT_EQ(Rijndael(bytesOf(key), 16, 16).rounds(), 10u);
}

TEST(Rijndael, RefusesOtherKeyAndBlockLengths)
{
    // The buffer is 40 bytes, so every length tried, up to 40, stays inside it even if the
    // constructor read the key before checking.
    const std::string key(40, 'k');
    for (size_t length : {0u, 8u, 15u, 17u, 20u, 31u, 33u, 40u}) {
        EXPECT_THROW(Rijndael(bytesOf(key), length, 32), std::invalid_argument) << "key " << length;
        EXPECT_THROW(Rijndael(bytesOf(key), 16, length), std::invalid_argument) << "block " << length;
    }
}

// libmcrypt's "rijndael-256" is an implementation of its own; both must agree on random
// keys and blocks for every key length, and on the published vector above.
TEST(Rijndael, AgreesWithLibmcryptOnEveryKeyLength)
{
    // A fixed seed makes any disagreement reproducible from run to run.
    std::mt19937 random(20240611);
    const auto randomBytes = [&](size_t n) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(random() & 0xFF);
        return s;
    };
    for (size_t keyLength : {16u, 24u, 32u}) {
        for (int trial = 0; trial < 20; ++trial) {
            const std::string key = randomBytes(keyLength);
            const std::string block = randomBytes(32);
            // ECB mode takes no IV, and one 32-byte block is enciphered with no chaining.
            const std::string theirs = testsupport::mcryptRijndael256("ecb", key, "", block);
            const Rijndael cipher(bytesOf(key), keyLength, 32);
            EXPECT_EQ(decryptBlock(cipher, theirs), block) << "key length " << keyLength;
            EXPECT_EQ(encryptBlock(cipher, block), theirs) << "key length " << keyLength;
        }
    }
    // The helper is also checked against the published vector, so agreement above cannot come from
    // two implementations that share the same error.
    EXPECT_EQ(testsupport::mcryptRijndael256("ecb", fromHex("2b7e151628aed2a6abf7158809cf4f3c"), "",
                                             fromHex("3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8")),
              fromHex("7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"));
}

TEST(RijndaelCbc, DecryptsWhatLibmcryptEncryptedInChainedBlocks)
{
    const std::string key = "0123456789abcdef";
    const std::string iv = "Iv0123456789abcdefghijKLMNOPQRst";
    std::string plaintext;
    // The byte values wrap modulo 256 and give four full 32-byte blocks, so each block after the
    // first depends on the previous ciphertext.
    for (int i = 0; i < 4 * 32; ++i) plaintext += static_cast<char>(i * 7 + 3);
    const std::string cipherText = testsupport::mcryptRijndael256("cbc", key, iv, plaintext);
    // The IV is 32 bytes, exactly one 256-bit block.
    const RijndaelCbcDecryption cbc(bytesOf(key), key.size(), bytesOf(iv), iv.size(), 32);
    std::string out(cipherText.size(), '\0');
    cbc.decrypt(bytesOf(cipherText), cipherText.size(), reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(out, plaintext);
}

TEST(RijndaelCbc, RefusesPartialBlocksAndAnIvThatIsNotOneBlock)
{
    const std::string key = "0123456789abcdef";
    const std::string iv(33, 'v');
    // The IV must be exactly one block long, and one byte short, one byte over or empty is
    // refused.
    EXPECT_THROW(RijndaelCbcDecryption(bytesOf(key), 16, bytesOf(iv), 31, 32), std::invalid_argument);
    EXPECT_THROW(RijndaelCbcDecryption(bytesOf(key), 16, bytesOf(iv), 33, 32), std::invalid_argument);
    EXPECT_THROW(RijndaelCbcDecryption(bytesOf(key), 16, bytesOf(iv), 0, 32), std::invalid_argument);
    const RijndaelCbcDecryption cbc(bytesOf(key), 16, bytesOf(iv), 32, 32);
    std::vector<uint8_t> data(64), out(64);
    // Lengths that are not multiples of 32 are refused. That includes 16, which is a whole block
    // only for 128-bit ciphers.
    for (size_t length : {1u, 16u, 31u, 33u, 63u}) {
        EXPECT_THROW(cbc.decrypt(data.data(), length, out.data()), std::invalid_argument) << length;
    }
    // A zero length is a whole number of blocks, none, and is accepted.
    EXPECT_NO_THROW(cbc.decrypt(data.data(), 0, out.data()));
}

bool holds(const unsigned char* memory, size_t size, const std::string& secret)
{
    // The comparator turns each char into unsigned char, so secret bytes above 0x7F compare equal
    // to the raw memory.
    return std::search(memory, memory + size, secret.begin(), secret.end(),
                       [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }) != memory + size;
}

// The key schedule starts with the key itself and the CBC object keeps a copy of the IV:
// neither may remain in the object's memory once it is destroyed.
TEST(RijndaelCbc, LeavesNoKeyOrIvBehindWhenDestroyed)
{
    const std::string key = "SecretKey#123456";
    const std::string iv = "IvIvIvIvIvIvIvIvIvIvIvIvIvIvIvIv";
    // Placement new into a stack buffer lets the test read the object's bytes after its destructor
    // has run, with no deallocation in between. The alignment matches the class.
    alignas(RijndaelCbcDecryption) unsigned char storage[sizeof(RijndaelCbcDecryption)];
    auto* cbc = new (storage) RijndaelCbcDecryption(bytesOf(key), key.size(), bytesOf(iv), iv.size(), 32);
    // These checks confirm the key and IV really are stored verbatim; without them, their absence
    // after destruction would prove nothing.
    ASSERT_TRUE(holds(storage, sizeof storage, key));
    ASSERT_TRUE(holds(storage, sizeof storage, iv));
    // The destructor is called directly, and there is no delete because the storage belongs to the
    // stack frame.
    cbc->~RijndaelCbcDecryption();
    EXPECT_FALSE(holds(storage, sizeof storage, key));
    EXPECT_FALSE(holds(storage, sizeof storage, iv));
}

} // namespace
