#pragma once
#include <optional>
#include <stdexcept>
#include <string>

// Why a decryption failed (not Base64, a key or IV of the wrong length, a partial block).
struct DecryptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes the Base64 `input`, decrypts it with Rijndael (256-bit block, CBC, zero padding
// left in) under the UTF-8 bytes of `key` and of the installation's CipherIV, and returns
// the first line of the plaintext. An absent CipherIV fails like a malformed one.
std::wstring DecryptRJ256(const std::wstring& input, const std::wstring& key,
                          const std::optional<std::string>& cipherIV);
