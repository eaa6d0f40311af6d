#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct Base64Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Strict Base64 (RFC 4648, standard alphabet): a multiple of four characters, '=' only as
// one or two final padding characters, unused bits of the last group zero. White space or
// any other character is refused, so one value has exactly one accepted spelling.
// Throws Base64Error.
std::vector<uint8_t> decodeBase64(const std::wstring& text);
