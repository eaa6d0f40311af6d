/*
 * Produces reference ciphertexts with libmcrypt's rijndael-256, so tests can make encrypted
 * credentials without the program's own code. encryptCredential zero-pads a value to a multiple of
 * 32 bytes, encrypts it in CBC mode through mcryptRijndael256 and base64-encodes the result with
 * encodeBase64.
 */
#include "tests/support/rijndael_reference.h"

#include <mcrypt.h>

#include <stdexcept>
#include <vector>

namespace testsupport {

std::string mcryptRijndael256(const std::string& mode, const std::string& key, const std::string& iv,
                              const std::string& data)
{
    // The mode is a libmcrypt mode name such as "cbc"; the casts are only there because the API
    // takes non-const char pointers.
    MCRYPT module = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr, const_cast<char*>(mode.c_str()),
                                       nullptr);
    if (module == MCRYPT_FAILED) throw std::runtime_error("libmcrypt has no rijndael-256 in mode " + mode);
    // Mutable copies, since libmcrypt takes writable buffers and mcrypt_generic encrypts in place.
    std::vector<char> keyBytes(key.begin(), key.end());
    std::vector<char> ivBytes(iv.begin(), iv.end());
    std::vector<char> buffer(data.begin(), data.end());
    const int status = mcrypt_generic_init(module, keyBytes.data(), static_cast<int>(keyBytes.size()),
                                           ivBytes.empty() ? nullptr : ivBytes.data());
    if (status < 0) {
        // The module is closed before throwing so a refused key does not leave it open.
        mcrypt_module_close(module);
        throw std::runtime_error("libmcrypt refused the key or IV");
    }
    // Empty data skips the call and yields an empty result.
    const int encrypted = buffer.empty() ? 0 : mcrypt_generic(module, buffer.data(), static_cast<int>(buffer.size()));
    mcrypt_generic_deinit(module);
    mcrypt_module_close(module);
    // The module is released before this check, so the throw leaves nothing open.
    if (encrypted != 0) throw std::runtime_error("libmcrypt could not encrypt");
    return std::string(buffer.begin(), buffer.end());
}

std::string encryptCredential(const std::string& value, const std::string& key, const std::string& iv)
{
    std::string padded = value;
    // Rounds up to whole 32-byte blocks with zero bytes: 5 bytes become 32, 32 stay 32 and an
    // empty value stays empty.
    padded.resize((value.size() + 31) / 32 * 32, '\0');
    return encodeBase64(mcryptRijndael256("cbc", key, iv, padded));
}

std::string encodeBase64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    // Each full group of three bytes becomes four characters, six bits each from the top.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned group = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "="; "M"
    // gives "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

} // namespace testsupport
