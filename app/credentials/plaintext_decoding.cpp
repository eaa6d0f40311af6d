/*
 * Turns decrypted bytes into wide text. A byte-order mark at the start picks UTF-32, UTF-8 or
 * UTF-16 and is skipped, and text without one is read as UTF-8. Each decoder puts U+FFFD where it
 * cannot read, rather than failing. firstLine then cuts the text at its first line break.
 */
#include "app/credentials/plaintext_decoding.h"

#include <initializer_list>

namespace {

constexpr wchar_t replacementCharacter = 0xFFFD;

// True when the first bytes equal the mark; input shorter than the mark never matches, so no check
// reads past the end.
bool startsWith(const uint8_t* bytes, size_t length, std::initializer_list<uint8_t> mark)
{
    if (length < mark.size()) return false;
    size_t i = 0;
    for (uint8_t b : mark) {
        if (bytes[i++] != b) return false;
    }
    return true;
}

// The values UTF-32 may hold: up to U+10FFFF, outside the surrogate range D800..DFFF.
bool isScalarValue(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Invalid input gives one U+FFFD per maximal subpart of an ill-formed sequence (the
// practice the Unicode Standard recommends): a lead byte and the continuation bytes that
// could still have completed it.
std::wstring decodeUtf8(const uint8_t* bytes, size_t length)
{
    std::wstring text;
    text.reserve(length);
    size_t i = 0;
    while (i < length) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            text += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        size_t needed;
        uint32_t value;
        uint8_t low = 0x80, high = 0xBF;  // range of the second byte
        // C0 and C1 are left out as lead bytes because they could only spell overlong two-byte
        // forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1; value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2; value = lead & 0x0F;
            // Raising the second byte's floor to A0 after E0, and to 90 after F0, refuses overlong
            // forms.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3; value = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            text += replacementCharacter;
            ++i;
            continue;
        }
        size_t consumed = 1;
        bool complete = true;
        for (size_t k = 0; k < needed; ++k) {
            const size_t at = i + consumed;
            const uint8_t lowest = k == 0 ? low : 0x80;
            const uint8_t highest = k == 0 ? high : 0xBF;
            // A missing or out-of-range byte ends the sequence without being consumed, so it is
            // read again as a possible lead: E2 82 41 gives U+FFFD, then 'A'.
            if (at >= length || bytes[at] < lowest || bytes[at] > highest) {
                complete = false;
                break;
            }
            value = (value << 6) | (bytes[at] & 0x3F);
            ++consumed;
        }
        text += complete ? static_cast<wchar_t>(value) : replacementCharacter;
        i += consumed;
    }
    return text;
}

std::wstring decodeUtf16(const uint8_t* bytes, size_t length, bool bigEndian)
{
    const auto unitAt = [&](size_t i) -> uint32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i];
    };
    std::wstring text;
    text.reserve(length / 2 + 1);
    size_t i = 0;
    while (i + 1 < length) {
        const uint32_t unit = unitAt(i);
        i += 2;
        // A high surrogate is combined only with a following low one: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
            const uint32_t next = unitAt(i);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        text += (unit >= 0xD800 && unit <= 0xDFFF) ? replacementCharacter : static_cast<wchar_t>(unit);
    }
    if (i < length) text += replacementCharacter;  // a lone final byte
    return text;
}

std::wstring decodeUtf32(const uint8_t* bytes, size_t length, bool bigEndian)
{
    std::wstring text;
    text.reserve(length / 4 + 1);
    size_t i = 0;
    // Each four bytes form one value; a value above U+10FFFF or in the surrogate range becomes
    // U+FFFD.
    for (; i + 3 < length; i += 4) {
        const uint32_t value = bigEndian
            ? (uint32_t(bytes[i]) << 24) | (uint32_t(bytes[i + 1]) << 16) | (uint32_t(bytes[i + 2]) << 8) | bytes[i + 3]
            : (uint32_t(bytes[i + 3]) << 24) | (uint32_t(bytes[i + 2]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i];
        text += isScalarValue(value) ? static_cast<wchar_t>(value) : replacementCharacter;
    }
    if (i < length) text += replacementCharacter;  // one to three final bytes
    return text;
}

} // namespace

std::wstring decodePlaintext(const uint8_t* bytes, size_t length)
{
    // FF FE 00 00 is also FF FE followed by a UTF-16 NUL; the longer mark wins.
    if (startsWith(bytes, length, {0xFF, 0xFE, 0x00, 0x00})) return decodeUtf32(bytes + 4, length - 4, false);
    if (startsWith(bytes, length, {0x00, 0x00, 0xFE, 0xFF})) return decodeUtf32(bytes + 4, length - 4, true);
    if (startsWith(bytes, length, {0xEF, 0xBB, 0xBF})) return decodeUtf8(bytes + 3, length - 3);
    if (startsWith(bytes, length, {0xFF, 0xFE})) return decodeUtf16(bytes + 2, length - 2, false);
    if (startsWith(bytes, length, {0xFE, 0xFF})) return decodeUtf16(bytes + 2, length - 2, true);
    // With no mark, the text is plain UTF-8, so ASCII text decodes byte for byte.
    return decodeUtf8(bytes, length);
}

std::wstring firstLine(const std::wstring& text)
{
    // Stops at either CR or LF, so CRLF, LF and lone-CR endings all work; a text that starts with
    // a break gives an empty line.
    const size_t end = text.find_first_of(L"\r\n");
    return end == std::wstring::npos ? text : text.substr(0, end);
}
