/*
 * Converts by hand between UTF-8 bytes and UTF-32 wide text. Decoding checks each sequence and
 * turns every byte it cannot place into one code point of U+DC80..U+DCFF; encoding gives those
 * code points back as their bytes for paths, or reads them as Windows-1252 for text shown to a
 * reader. Valid UTF-8 never decodes to a surrogate, so the escape range cannot clash with a real
 * character.
 */
#include "platform/system_code_page.h"

namespace {

// Encodes one code point in one to four bytes; for U+00E9 the two-byte branch gives 0xC3 (0xC0 |
// 0xE9 >> 6) and 0xA9 (0x80 | 0xE9 & 0x3F). Every caller passes a value no greater than 0x10FFFF
// and not a surrogate.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
size_t validSequenceLength(const std::string& text, size_t i, char32_t& decoded)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        decoded = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2; value = lead & 0x1F; minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; value = lead & 0x0F; minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; value = lead & 0x07; minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are refused: C0 80 decodes to 0, below
    // the two-byte minimum 0x80, so it gives 0; a lead of F5 passes the four-byte mask but decodes
    // above U+10FFFF.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    decoded = value;
    return length;
}

// Windows-1252 at 0x80..0x9F; the five bytes it leaves undefined keep their C1 code point,
// as Windows itself converts them. From 0xA0 on it is Latin-1.
char32_t windows1252(unsigned char byte)
{
    static const char32_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
}

// What becomes of the bytes that were not UTF-8 (U+DC80..U+DCFF) and of the characters UTF-8
// cannot hold: kept as they were, for paths, or made into characters, for text.
enum class StrayBytes { Kept, ReadAsWindows1252 };

std::string wideToUtf8(const std::wstring& text, StrayBytes strayBytes)
{
    std::string out;
    out.reserve(text.size());
    const bool kept = strayBytes == StrayBytes::Kept;
    for (wchar_t w : text) {
        const char32_t c = static_cast<char32_t>(w);
        // A NUL ends the text, as it would end a C string.
        if (c == 0) break;
        if (c >= 0xDC80 && c <= 0xDCFF) {
            // Subtracting 0xDC00 gives back the byte 0x80..0xFF: U+DCE9 becomes 0xE9.
            const auto byte = static_cast<unsigned char>(c - 0xDC00);
            if (kept) {
                out += static_cast<char>(byte);
            } else {
                appendUtf8(out, windows1252(byte));
            }
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            if (kept) {
                out += '?';
            } else {
                appendUtf8(out, 0xFFFD);
            }
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace

std::string toSystemCodePage(const std::wstring& text) { return wideToUtf8(text, StrayBytes::Kept); }

std::wstring fromSystemCodePage(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size() && text[i] != '\0') {
        char32_t decoded = 0;
        const size_t length = validSequenceLength(text, i, decoded);
        // Only a byte of 0x80 or more can fail to start a sequence, so the escape lies in
        // U+DC80..U+DCFF; the next byte is tried on its own, so in C3 28 only C3 is escaped and 28
        // decodes as itself.
        if (length == 0) {
            out += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out += static_cast<wchar_t>(decoded);
            i += length;
        }
    }
    return out;
}

std::string toUtf8Text(const std::wstring& text) { return wideToUtf8(text, StrayBytes::ReadAsWindows1252); }

std::string validUtf8Text(const std::string& text) { return toUtf8Text(fromSystemCodePage(text)); }
