/*
 * Implements Rijndael with 16-, 24- or 32-byte blocks and keys. The S-boxes are computed at
 * compile time from GF(2^8) arithmetic, the constructor expands the key into round keys, and the
 * block methods run the rounds over a column-major state. RijndaelCbcDecryption chains each
 * decrypted block with the cipher block before it. Work buffers holding key or state bytes are
 * zeroed before returning.
 */
#include "app/credentials/rijndael.h"

#include <string.h>

#include <algorithm>

namespace {

// Multiplies by x in GF(2^8): shift left, and when the top bit falls off, reduce by 0x1B. So
// xtime(0x57) is 0xAE and xtime(0x80) is 0x1B.
constexpr uint8_t xtime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00)); }

// Shift-and-add: for each set bit of b, XORs in the matching power-of-x multiple of a; at most
// eight passes.
constexpr uint8_t multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t rotateLeft(uint8_t a, int n) { return static_cast<uint8_t>((a << n) | (a >> (8 - n))); }

// Multiplicative inverse in GF(2^8) (a^254), with 0 mapped to 0, then the affine map.
constexpr uint8_t substitute(uint8_t a)
{
    uint8_t inverse = 1;
    for (int i = 0; i < 254; ++i) inverse = multiply(inverse, a);
    if (a == 0) inverse = 0;
    // The affine map XORs the inverse with its rotations by 1 to 4 bits and with 0x63; for a = 0
    // this gives 0x63, which the static_assert checks.
    return static_cast<uint8_t>(inverse ^ rotateLeft(inverse, 1) ^ rotateLeft(inverse, 2) ^
                                rotateLeft(inverse, 3) ^ rotateLeft(inverse, 4) ^ 0x63);
}

struct SubstitutionTables {
    std::array<uint8_t, 256> forward{};
    std::array<uint8_t, 256> inverse{};
};

// Fills the inverse box from the forward one in the same pass (inverse[forward[i]] = i); every
// entry is set because the S-box is a permutation.
constexpr SubstitutionTables makeSubstitutionTables()
{
    SubstitutionTables tables;
    for (int i = 0; i < 256; ++i) {
        const uint8_t s = substitute(static_cast<uint8_t>(i));
        tables.forward[i] = s;
        tables.inverse[s] = static_cast<uint8_t>(i);
    }
    return tables;
}

constexpr SubstitutionTables boxes = makeSubstitutionTables();
static_assert(boxes.forward[0x00] == 0x63 && boxes.forward[0x53] == 0xED, "S-box");

bool isSupportedLength(size_t length) { return length == 16 || length == 24 || length == 32; }

// Row r of the state moves left by shiftOffset(columns, r) bytes.
size_t shiftOffset(size_t columns, size_t row)
{
    // With eight columns (32-byte blocks), rows 1, 2 and 3 shift by 1, 3 and 4; with four or six
    // columns, each row shifts by its own number.
    if (columns == 8) {
        static const size_t wide[4] = {0, 1, 3, 4};
        return wide[row];
    }
    return row;
}

// The state is stored column by column: byte (row r, column c) at 4 * c + r.
void shiftRows(uint8_t* state, size_t columns, bool inverse)
{
    uint8_t row[8];
    for (size_t r = 1; r < 4; ++r) {
        const size_t shift = shiftOffset(columns, r);
        for (size_t c = 0; c < columns; ++c) row[c] = state[4 * c + r];
        for (size_t c = 0; c < columns; ++c) {
            // The forward direction moves a row left: with four columns and shift 1, new column 0
            // takes old column 1. The inverse takes from c - shift instead.
            const size_t from = inverse ? (c + columns - shift) % columns : (c + shift) % columns;
            state[4 * c + r] = row[from];
        }
    }
    wipeMemory(row, sizeof row);
}

void substituteBytes(uint8_t* state, size_t length, const std::array<uint8_t, 256>& box)
{
    for (size_t i = 0; i < length; ++i) state[i] = box[state[i]];
}

void mixColumns(uint8_t* state, size_t columns)
{
    for (size_t c = 0; c < columns; ++c) {
        uint8_t* a = state + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = static_cast<uint8_t>(xtime(a0) ^ xtime(a1) ^ a1 ^ a2 ^ a3);
        a[1] = static_cast<uint8_t>(a0 ^ xtime(a1) ^ xtime(a2) ^ a2 ^ a3);
        a[2] = static_cast<uint8_t>(a0 ^ a1 ^ xtime(a2) ^ xtime(a3) ^ a3);
        a[3] = static_cast<uint8_t>(xtime(a0) ^ a0 ^ a1 ^ a2 ^ xtime(a3));
    }
}

void inverseMixColumns(uint8_t* state, size_t columns)
{
    for (size_t c = 0; c < columns; ++c) {
        uint8_t* a = state + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = multiply(a0, 0x0E) ^ multiply(a1, 0x0B) ^ multiply(a2, 0x0D) ^ multiply(a3, 0x09);
        a[1] = multiply(a0, 0x09) ^ multiply(a1, 0x0E) ^ multiply(a2, 0x0B) ^ multiply(a3, 0x0D);
        a[2] = multiply(a0, 0x0D) ^ multiply(a1, 0x09) ^ multiply(a2, 0x0E) ^ multiply(a3, 0x0B);
        a[3] = multiply(a0, 0x0B) ^ multiply(a1, 0x0D) ^ multiply(a2, 0x09) ^ multiply(a3, 0x0E);
    }
}

} // namespace

void wipeMemory(void* data, size_t length)
{
    if (data != nullptr) explicit_bzero(data, length);
}

Rijndael::Rijndael(const uint8_t* key, size_t keyLength, size_t blockLength)
{
    if (!isSupportedLength(keyLength)) throw std::invalid_argument("Rijndael key must be 16, 24 or 32 bytes");
    if (!isSupportedLength(blockLength)) throw std::invalid_argument("Rijndael block must be 16, 24 or 32 bytes");
    // Columns are four-byte words. A 32-byte block and a 32-byte key give max(8, 8) + 6 = 14
    // rounds, the most the round-key array holds.
    columns_ = blockLength / 4;
    const size_t keyColumns = keyLength / 4;
    rounds_ = std::max(columns_, keyColumns) + 6;

    // The key schedule: words of four bytes, as many as the round keys need.
    const size_t words = columns_ * (rounds_ + 1);
    // The first keyColumns words are the key itself; each later word is the word keyColumns back,
    // XORed with the previous word after that word is transformed.
    std::copy(key, key + keyLength, roundKeys_.begin());
    uint8_t roundConstant = 0x01;
    uint8_t temp[4];
    for (size_t i = keyColumns; i < words; ++i) {
        std::copy(&roundKeys_[4 * (i - 1)], &roundKeys_[4 * i], temp);
        // At each multiple of keyColumns the word is rotated one byte and substituted, and its
        // first byte takes the round constant, which doubles in GF(2^8) each time: 01, 02, 04 and
        // so on.
        if (i % keyColumns == 0) {
            const uint8_t first = temp[0];
            temp[0] = static_cast<uint8_t>(boxes.forward[temp[1]] ^ roundConstant);
            temp[1] = boxes.forward[temp[2]];
            temp[2] = boxes.forward[temp[3]];
            temp[3] = boxes.forward[first];
            roundConstant = xtime(roundConstant);
        } else if (keyColumns > 6 && i % keyColumns == 4) {
            for (auto& b : temp) b = boxes.forward[b];
        }
        for (size_t k = 0; k < 4; ++k) roundKeys_[4 * i + k] = roundKeys_[4 * (i - keyColumns) + k] ^ temp[k];
    }
    wipeMemory(temp, sizeof temp);
}

Rijndael::~Rijndael() { wipeMemory(roundKeys_.data(), roundKeys_.size()); }

void Rijndael::addRoundKey(uint8_t* state, size_t round) const
{
    // Each round key is one block long: round r starts at byte 4 * columns * r.
    const uint8_t* roundKey = &roundKeys_[4 * columns_ * round];
    for (size_t i = 0; i < 4 * columns_; ++i) state[i] ^= roundKey[i];
}

void Rijndael::encryptBlock(const uint8_t* in, uint8_t* out) const
{
    const size_t length = blockLength();
    uint8_t state[32];
    std::copy(in, in + length, state);
    addRoundKey(state, 0);
    for (size_t round = 1; round <= rounds_; ++round) {
        substituteBytes(state, length, boxes.forward);
        shiftRows(state, columns_, false);
        if (round != rounds_) mixColumns(state, columns_);
        addRoundKey(state, round);
    }
    std::copy(state, state + length, out);
    wipeMemory(state, sizeof state);
}

void Rijndael::decryptBlock(const uint8_t* in, uint8_t* out) const
{
    const size_t length = blockLength();
    uint8_t state[32];
    std::copy(in, in + length, state);
    // Undoes encryption backwards from the last round key. The counter runs from rounds_ - 1 down
    // to 0, and inverse MixColumns is skipped at round 0, matching the final encryption round that
    // had none.
    addRoundKey(state, rounds_);
    for (size_t round = rounds_; round-- > 0;) {
        shiftRows(state, columns_, true);
        substituteBytes(state, length, boxes.inverse);
        addRoundKey(state, round);
        if (round != 0) inverseMixColumns(state, columns_);
    }
    std::copy(state, state + length, out);
    wipeMemory(state, sizeof state);
}

RijndaelCbcDecryption::RijndaelCbcDecryption(const uint8_t* key, size_t keyLength, const uint8_t* iv,
                                             size_t ivLength, size_t blockLength)
    : cipher_(key, keyLength, blockLength)
{
    // The IV must be exactly one block long; iv_ holds 32 bytes, the largest block.
    if (ivLength != blockLength) throw std::invalid_argument("the IV must be one block long");
    std::copy(iv, iv + ivLength, iv_.begin());
}

RijndaelCbcDecryption::~RijndaelCbcDecryption() { wipeMemory(iv_.data(), iv_.size()); }

void RijndaelCbcDecryption::decrypt(const uint8_t* in, size_t length, uint8_t* out) const
{
    const size_t block = cipher_.blockLength();
    if (length % block != 0) throw std::invalid_argument("cipher text is not a whole number of blocks");
    for (size_t offset = 0; offset < length; offset += block) {
        // In CBC, each plaintext block is the decrypted block XORed with the cipher block before
        // it, or with the IV for the first. previous points into in, so out must not overlap in.
        const uint8_t* previous = offset == 0 ? iv_.data() : in + offset - block;
        cipher_.decryptBlock(in + offset, out + offset);
        for (size_t i = 0; i < block; ++i) out[offset + i] ^= previous[i];
    }
}
