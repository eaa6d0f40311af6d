/*
 * Tests conversion between system code page bytes and wide strings, repair of arbitrary bytes into
 * valid UTF-8 for display, and taking the folder out of a program path. Valid UTF-8 must
 * round-trip exactly, invalid bytes must come back byte for byte, and every conversion stops at
 * the first NUL. A local validator checks the repaired text against UTF-8's rules for every single
 * byte value.
 */
#include <gtest/gtest.h>

#include "platform/program_path.h"
#include "platform/system_code_page.h"

namespace {

TEST(SystemCodePage, ValidUtf8RoundTrips)
{
    const std::string text = "/tmp/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC/\xF0\x9F\x93\x84.pdf";
    const std::wstring wide = fromSystemCodePage(text);
    EXPECT_EQ(wide, L"/tmp/\u00e9t\u00e9 \u20ac/\U0001F4C4.pdf");
    EXPECT_EQ(toSystemCodePage(wide), text);
}

TEST(SystemCodePage, InvalidBytesRoundTripByteForByte)
{
    // None of these strings is valid UTF-8, yet whatever wide form fromSystemCodePage gives must
    // convert back to the very same bytes.
    for (const std::string& text : {std::string("\xFF\xFE"), std::string("a\xC3"), std::string("\xED\xA0\x80"),
                                   std::string("\xC0\xAF"), std::string("\xF4\x90\x80\x80"), std::string("\x80x")}) {
        EXPECT_EQ(toSystemCodePage(fromSystemCodePage(text)), text);
    }
}

TEST(SystemCodePage, ConversionsStopAtTheFirstNul)
{
    EXPECT_EQ(toSystemCodePage(std::wstring(L"1234\0\0\0", 7)), "1234");
    EXPECT_EQ(toSystemCodePage(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(fromSystemCodePage(std::string("ab\0cd", 5)), L"ab");
}

// Whether the text is well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool isValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's high bits: 0xxxxxxx gives 1, 110xxxxx 2,
        // 1110xxxx 3, 11110xxx 4. Continuation bytes and leads from 0xF8 up give 0 and fail.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the lead's payload bits: for length 2, 0x7F >> 2 is 0x1F, five bits; for
        // length 4 it is 0x07, three bits.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // The per-length minimum rejects overlong forms: C0 AF decodes to 0x2F, below the two-byte
        // minimum 0x80, so it fails.
        if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Text meant for a reader: bytes that are not UTF-8 are read as Windows-1252, valid UTF-8 is
// kept, and the result is always valid UTF-8.
TEST(SystemCodePage, TextForAReaderIsValidUtf8WithStrayBytesReadAsWindows1252)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Approuv\xE9", "Approuv\xC3\xA9"},
        {"Approuv\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84", "Approuv\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84"},
        {"\x80 \x92 \x9C \x9F", "\xE2\x82\xAC \xE2\x80\x99 \xC5\x93 \xC5\xB8"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"a\xC3", "a\xC3\x83"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {std::string("ab\0\xFF", 4), "ab"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(validUtf8Text(bytes), expected) << bytes;
        EXPECT_EQ(toUtf8Text(fromSystemCodePage(bytes)), expected) << bytes;
    }
    // An unpaired surrogate and a value past 0x10FFFF in wide text each become the three bytes of
    // a replacement character.
    EXPECT_EQ(toUtf8Text(std::wstring{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}),
              "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // Each byte from 1 to 255 appears three times around an 'x', so a lone lead byte is followed
    // by bytes that cannot complete it. Byte 0 is left out because conversion stops there.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string alone(1, static_cast<char>(byte));
        EXPECT_TRUE(isValidUtf8(validUtf8Text(alone + alone + "x" + alone))) << byte;
    }
}

TEST(ProgramPath, FolderKeepsTheLastSeparator)
{
    EXPECT_EQ(folderOfPath("/opt/tessalograph/tessalograph"), "/opt/tessalograph/");
    EXPECT_EQ(folderOfPath("C:\\Outils\\tessalograph.exe"), "C:\\Outils\\");
    EXPECT_EQ(folderOfPath("/a\\b/c\\prog"), "/a\\b/c\\");
    // Both slash kinds count as separators; a path with neither gives an empty folder.
    EXPECT_EQ(folderOfPath("tessalograph"), "");
}

} // namespace
