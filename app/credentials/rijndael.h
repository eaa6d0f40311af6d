#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Rijndael as published by its designers, with a variable block length: 16, 24 or 32 bytes
// of block and 16, 24 or 32 bytes of key. A 16-byte block is AES; the 32-byte block used for
// the credentials is not. Rounds are the larger of block and key columns, plus 6.
class Rijndael {
public:
    // Throws std::invalid_argument for a key or block length other than 16, 24 or 32.
    Rijndael(const uint8_t* key, size_t keyLength, size_t blockLength);
    ~Rijndael();  // overwrites the key schedule with zeros
    Rijndael(const Rijndael&) = delete;
    Rijndael& operator=(const Rijndael&) = delete;

    size_t blockLength() const { return 4 * columns_; }
    size_t rounds() const { return rounds_; }

    // One block of blockLength() bytes; `in` and `out` may be the same buffer.
    void encryptBlock(const uint8_t* in, uint8_t* out) const;
    void decryptBlock(const uint8_t* in, uint8_t* out) const;

private:
    static constexpr size_t maxColumns = 8;
    static constexpr size_t maxRounds = 14;

    void addRoundKey(uint8_t* state, size_t round) const;

    size_t columns_;  // block columns
    size_t rounds_;
    std::array<uint8_t, 4 * maxColumns * (maxRounds + 1)> roundKeys_{};
};

// CBC decryption with a copy of the IV that is overwritten with zeros when the object goes.
class RijndaelCbcDecryption {
public:
    // Throws std::invalid_argument for a key of a wrong length or an IV that is not one block.
    RijndaelCbcDecryption(const uint8_t* key, size_t keyLength, const uint8_t* iv, size_t ivLength,
                          size_t blockLength);
    ~RijndaelCbcDecryption();
    RijndaelCbcDecryption(const RijndaelCbcDecryption&) = delete;
    RijndaelCbcDecryption& operator=(const RijndaelCbcDecryption&) = delete;

    // Decrypts `length` bytes into `out` (same length, not overlapping `in`); no padding is removed.
    // Throws std::invalid_argument when length is not a whole number of blocks.
    void decrypt(const uint8_t* in, size_t length, uint8_t* out) const;

private:
    Rijndael cipher_;
    std::array<uint8_t, 32> iv_{};
};

// Overwrites memory with zeros in a way the compiler may not drop.
void wipeMemory(void* data, size_t length);
