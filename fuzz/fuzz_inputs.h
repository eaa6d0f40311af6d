#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/settings_file.h"

// Values shared by the fuzz targets and the seed writer, made for fuzzing only.
namespace fuzzinputs {

inline const char* const key = "Fz7#kQ2!mP9@wX4$";                    // sixteen printable characters
inline const char* const cipherIV = "F0zzIV0123456789abcdefghijklmnop";  // thirty-two letters or digits

// Settings with `key` at every index but the last, which stays absent.
inline Settings settings()
{
    Settings result;
    for (size_t i = 0; i + 1 < result.keyTable.size(); ++i) result.keyTable[i] = std::string(key);
    result.cipherIV = std::string(cipherIV);
    return result;
}

// An argument list travels as its arguments separated by NUL bytes.
inline std::vector<std::string> splitArguments(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    return args;
}

} // namespace fuzzinputs
