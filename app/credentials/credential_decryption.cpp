#include "app/credentials/credential_decryption.h"

#include "app/credentials/base64.h"
#include "app/credentials/plaintext_decoding.h"
#include "app/credentials/rijndael.h"
#include "app/credentials/wiped_bytes.h"

namespace {

constexpr size_t blockLength = 32;  // Rijndael with a 256-bit block, not AES

// Characters that are not Unicode scalar values have no UTF-8 form; they count as U+FFFD,
// except U+DC80..U+DCFF, which stand for the single bytes they were read from.
size_t utf8Length(wchar_t w)
{
    const auto c = static_cast<uint32_t>(w);
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c >= 0xDC80 && c <= 0xDCFF) return 1;
    if (c < 0x10000 || c > 0x10FFFF) return 3;
    return 4;
}

size_t appendUtf8(uint8_t* out, wchar_t w)
{
    auto c = static_cast<uint32_t>(w);
    if (c >= 0xDC80 && c <= 0xDCFF) {
        out[0] = static_cast<uint8_t>(c - 0xDC00);
        return 1;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

size_t utf8Length(const std::wstring& text)
{
    size_t length = 0;
    for (wchar_t w : text) length += utf8Length(w);
    return length;
}

void writeUtf8(const std::wstring& text, WipedBytes& out)
{
    size_t at = 0;
    for (wchar_t w : text) at += appendUtf8(out.data() + at, w);
}

void wipeText(std::wstring& text) { wipeMemory(text.data(), text.size() * sizeof(wchar_t)); }

} // namespace

std::wstring DecryptRJ256(const std::wstring& input, const std::wstring& key,
                          const std::optional<std::string>& cipherIV)
{
    std::vector<uint8_t> cipherText;
    try {
        cipherText = decodeBase64(input);
    } catch (const Base64Error& e) {
        throw DecryptionError(e.what());
    }

    // Copies of the key and the IV live only in buffers that are zeroed however the call ends.
    WipedBytes keyCopy(utf8Length(key));
    writeUtf8(key, keyCopy);
    const std::string noIV;  // an absent IV fails below like a malformed one
    const std::string& iv = cipherIV ? *cipherIV : noIV;
    WipedBytes ivCopy(iv.size());
    for (size_t i = 0; i < iv.size(); ++i) ivCopy[i] = static_cast<uint8_t>(iv[i]);
    WipedBytes plaintext(cipherText.size());
    try {
        const RijndaelCbcDecryption cipher(keyCopy.data(), keyCopy.size(), ivCopy.data(), ivCopy.size(),
                                           blockLength);
        cipher.decrypt(cipherText.data(), cipherText.size(), plaintext.data());
    } catch (const std::invalid_argument& e) {
        throw DecryptionError(e.what());
    }

    std::wstring text = decodePlaintext(plaintext.data(), plaintext.size());
    std::wstring line = firstLine(text);
    wipeText(text);
    return line;
}
