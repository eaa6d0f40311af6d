/*
 * Decodes strict standard-alphabet Base64. Padding is counted from the end first, then each four
 * characters become three bytes, and a final partial group must leave its unused bits zero.
 */
#include "app/credentials/base64.h"

namespace {

// Gives the value 0..63 of one alphabet character, or -1 for anything else, '=' included, so
// padding inside the text is refused.
int sextet(wchar_t c)
{
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

} // namespace

std::vector<uint8_t> decodeBase64(const std::wstring& text)
{
    if (text.size() % 4 != 0) throw Base64Error("Base64 text is not a multiple of four characters");
    size_t padding = 0;
    // Only the last two characters are checked, and the size test above ensures there are at least
    // four. "ab==" gives 2 and "abc=" gives 1; an earlier '=' still reaches sextet and is refused.
    if (!text.empty() && text.back() == L'=') padding = text[text.size() - 2] == L'=' ? 2 : 1;

    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    const size_t dataCharacters = text.size() - padding;
    uint32_t group = 0;
    for (size_t i = 0; i < dataCharacters; ++i) {
        const int value = sextet(text[i]);
        if (value < 0) throw Base64Error("not a Base64 character");
        group = (group << 6) | static_cast<uint32_t>(value);
        // After each fourth character the 24 bits hold three bytes: "TWFu" is 19, 22, 5, 46, which
        // gives 0x4D616E, the bytes 'M', 'a', 'n'.
        if (i % 4 == 3) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
        }
    }
    if (padding == 1) {  // three characters: 18 bits, two bytes, two bits unused
        if (group & 0x3) throw Base64Error("Base64 padding bits are not zero");
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    } else if (padding == 2) {  // two characters: 12 bits, one byte, four bits unused
        if (group & 0xF) throw Base64Error("Base64 padding bits are not zero");
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    }
    return bytes;
}
