#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/credentials/rijndael.h"

// A byte buffer of fixed size for secrets: overwritten with zeros when it goes, on every
// path, exceptions included. Its size never changes, so no copy is left behind by a
// reallocation.
class WipedBytes {
public:
    explicit WipedBytes(size_t size) : bytes_(size) {}
    ~WipedBytes() { wipeMemory(bytes_.data(), bytes_.size()); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    uint8_t& operator[](size_t i) { return bytes_[i]; }

private:
    std::vector<uint8_t> bytes_;
};
