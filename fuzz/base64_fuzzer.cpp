// The Base64 decoder on any text. The decoder is strict, so whatever it accepts must be the
// one spelling of its bytes: encoding them again gives back the text.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/credentials/base64.h"
#include "platform/system_code_page.h"

namespace {

std::wstring encode(const std::vector<uint8_t>& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::wstring text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = fromSystemCodePage(std::string(reinterpret_cast<const char*>(data), size));
    try {
        if (encode(decodeBase64(text)) != text) std::abort();
    } catch (const Base64Error&) {
    }
    return 0;
}
