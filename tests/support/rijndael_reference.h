#pragma once
#include <string>

// An independent Rijndael for the tests: libmcrypt's "rijndael-256" (256-bit block), the way
// the party that issues encrypted credentials works.
namespace testsupport {

// Encrypts `data` (a whole number of 32-byte blocks) with mode "cbc" or "ecb"; `iv` is used
// in CBC only. Throws std::runtime_error when libmcrypt refuses.
std::string mcryptRijndael256(const std::string& mode, const std::string& key, const std::string& iv,
                              const std::string& data);

// A credential as callers pass it: the value zero-padded to whole blocks, encrypted in CBC
// under `key` and `iv`, then Base64 encoded.
std::string encryptCredential(const std::string& value, const std::string& key, const std::string& iv);

std::string encodeBase64(const std::string& bytes);

} // namespace testsupport
