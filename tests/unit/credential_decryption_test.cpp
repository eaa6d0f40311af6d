#include <gtest/gtest.h>

#include <string>

#include "app/credentials/credential_decryption.h"
#include "app/credentials/base64.h"
#include "app/credentials/plaintext_decoding.h"
#include "platform/system_code_page.h"
#include "tests/support/rijndael_reference.h"
#include "tests/support/test_support.h"

using testsupport::encryptCredential;
using testsupport::testCipherIV;
using testsupport::testKey;

namespace {

std::wstring nuls(size_t count) { return std::wstring(count, L'\0'); }

std::wstring wide(const std::string& ascii) { return fromSystemCodePage(ascii); }

// --- Base64 -------------------------------------------------------------------------------

struct Base64Case {
    const wchar_t* text;
    bool valid;
    std::string bytes;
};

void PrintTo(const Base64Case& c, std::ostream* os) { *os << testing::PrintToString(std::wstring(c.text)); }

class Base64Decoding : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Decoding, AcceptsOnlyStrictRfc4648Text)
{
    const auto& c = GetParam();
    if (!c.valid) {
        EXPECT_THROW(decodeBase64(c.text), Base64Error);
        return;
    }
    const auto bytes = decodeBase64(c.text);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decoding,
    ::testing::Values(Base64Case{L"", true, ""}, Base64Case{L"Zg==", true, "f"}, Base64Case{L"Zm8=", true, "fo"},
                      Base64Case{L"Zm9v", true, "foo"}, Base64Case{L"Zm9vYmFy", true, "foobar"},
                      Base64Case{L"+/+/", true, "\xfb\xff\xbf"}, Base64Case{L"AAAA", true, std::string(3, '\0')},
                      // refused: wrong length, characters outside the alphabet, white space, misplaced padding
                      Base64Case{L"Zg", false, ""}, Base64Case{L"Zm9vY", false, ""}, Base64Case{L"Zm9-", false, ""},
                      Base64Case{L"Zm9_", false, ""}, Base64Case{L"Zm9v\n", false, ""},
                      Base64Case{L"Zm 9v", false, ""}, Base64Case{L" Zm9v", false, ""},
                      Base64Case{L"Zm9vYmFy\r\n", false, ""}, Base64Case{L"====", false, ""},
                      Base64Case{L"Z===", false, ""}, Base64Case{L"Zg=a", false, ""}, Base64Case{L"Zg==Zm9v", false, ""},
                      Base64Case{L"Zm=v", false, ""}, Base64Case{L"\xFF\x41\x41\x41", false, ""},
                      Base64Case{L"Zm9\x0100", false, ""}, Base64Case{L"Zm9\xDC80", false, ""},
                      // bits beyond the last byte must be zero: one spelling per value
                      Base64Case{L"Zh==", false, ""}, Base64Case{L"Zm9=", false, ""}));

// --- Reading the plaintext ----------------------------------------------------------------

struct TextCase {
    const char* name;
    std::string bytes;
    std::wstring text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PlaintextReading : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlaintextReading, DetectsTheMarkAndReplacesWhatIsInvalid)
{
    const auto& c = GetParam();
    EXPECT_EQ(decodePlaintext(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaintextReading,
    ::testing::Values(
        TextCase{"empty", "", L""},
        TextCase{"utf8", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"A\u00E9\u20AC\U0001F600"},
        TextCase{"utf8Mark", "\xEF\xBB\xBFok", L"ok"},
        TextCase{"utf8MarkOnlyAtStart", "a\xEF\xBB\xBF", L"a\uFEFF"},
        TextCase{"utf16LittleEndian", std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10), L"A\u00E9\U0001F600"},
        TextCase{"utf16BigEndian", std::string("\xFE\xFF\0A\0\xE9\xD8\x3D\xDE\x00", 10), L"A\u00E9\U0001F600"},
        TextCase{"utf32LittleEndian", std::string("\xFF\xFE\0\0" "A\0\0\0\x00\xF6\x01\0", 12), L"A\U0001F600"},
        TextCase{"utf32BigEndian", std::string("\0\0\xFE\xFF\0\0\0A\0\x01\xF6\x00", 12), L"A\U0001F600"},
        TextCase{"utf32LittleEndianBeforeUtf16", std::string("\xFF\xFE\0\0", 4), L""},
        TextCase{"lonelyContinuation", "a\x80z", L"a\uFFFDz"},
        TextCase{"truncatedSequence", "a\xE2\x82z", L"a\uFFFDz"},
        TextCase{"truncatedAtEnd", "a\xF0\x9F\x98", L"a\uFFFD"},
        TextCase{"overlong", "\xC0\xAF", L"\uFFFD\uFFFD"},
        TextCase{"encodedSurrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        TextCase{"aboveUnicode", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        TextCase{"byteFF", "\xFF", L"\uFFFD"},
        TextCase{"utf16LoneSurrogateAndOddByte", std::string("\xFF\xFE\x00\xD8" "A\0" "B", 7), L"\uFFFD" L"A\uFFFD"},
        TextCase{"utf32OutOfRangeAndShortTail", std::string("\0\0\xFE\xFF\0\x11\0\0\0\0", 10), L"\uFFFD\uFFFD"},
        TextCase{"nulsKept", std::string("12\0\0", 4), std::wstring(L"12") + nuls(2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstLine, EndsAtTheFirstCarriageReturnOrLineFeed)
{
    EXPECT_EQ(firstLine(L"abc\r\ndef"), L"abc");
    EXPECT_EQ(firstLine(L"abc\rdef"), L"abc");
    EXPECT_EQ(firstLine(L"abc\ndef\r"), L"abc");
    EXPECT_EQ(firstLine(L"\nabc"), L"");
    EXPECT_EQ(firstLine(std::wstring(L"ab\0c", 4)), std::wstring(L"ab\0c", 4));
    EXPECT_EQ(firstLine(L""), L"");
}

// --- DecryptRJ256 against values encrypted by libmcrypt -----------------------------------

struct ValueCase {
    const char* name;
    std::string plaintext;  // as the encrypting party writes it, before zero padding
    std::wstring result;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

const std::string forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";

const ValueCase valueCases[] = {
    {"fourDigits", "1234", L"1234" + nuls(28)},
    {"fortyCharactersTwoBlocks", forty, wide(forty) + nuls(24)},
    {"exactlyTwoBlocks", forty + "efghijklmnopqrstuvwxyz+-", wide(forty + "efghijklmnopqrstuvwxyz+-")},
    {"carriageReturn", "5A2F\rrest", L"5A2F"},
    {"lineFeed", "5A2F\n", L"5A2F"},
    {"carriageReturnLineFeed", "5A2F\r\nsecond line", L"5A2F"},
    {"utf8Mark", "\xEF\xBB\xBF" "9876", L"9876" + nuls(25)},
    {"utf16Mark", std::string("\xFF\xFE" "4\0" "2\0", 6), L"42" + nuls(13)},
    {"utf32BigEndianMark", std::string("\0\0\xFE\xFF\0\0\0" "7", 8), L"7" + nuls(6)},
    {"nulInside", std::string("12\0" "34", 5), std::wstring(L"12\0" L"34", 5) + nuls(27)},
    {"accentedText", "caf\xC3\xA9", L"caf\u00E9" + nuls(27)},
    {"empty", "", L""},
};

class DecryptionUnderEveryKey : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DecryptionUnderEveryKey, GivesTheFirstLineWithItsPadding)
{
    const auto& c = GetParam();
    for (int index = 0; index < 20; ++index) {
        const std::string encrypted = encryptCredential(c.plaintext, testKey(index), testCipherIV());
        EXPECT_EQ(DecryptRJ256(wide(encrypted), wide(testKey(index)), testCipherIV()), c.result) << "key " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DecryptionUnderEveryKey, ::testing::ValuesIn(valueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecryptRJ256, LongerKeysOfTheTableFormat)
{
    for (const char* key : {"0123456789abcdefghijklmn", "0123456789abcdefghijklmnopqrstuv"}) {
        const std::string encrypted = encryptCredential("0042", key, testCipherIV());
        EXPECT_EQ(DecryptRJ256(wide(encrypted), wide(key), testCipherIV()), L"0042" + nuls(28)) << key;
    }
}

TEST(DecryptRJ256, WrongKeyGivesGarbledTextWithoutAnException)
{
    const std::string encrypted = encryptCredential("1234", testKey(1), testCipherIV());
    for (int index : {0, 2, 19}) {
        std::wstring result;
        ASSERT_NO_THROW(result = DecryptRJ256(wide(encrypted), wide(testKey(index)), testCipherIV()));
        EXPECT_NE(result.substr(0, 4), L"1234");
        EXPECT_EQ(result.find_first_of(L"\r\n"), std::wstring::npos);
        for (wchar_t c : result) EXPECT_TRUE(c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF)) << int(c);
    }
    // and a wrong IV garbles the first block only
    const std::string otherIV = "ZZ0123456789abcdefghijKLMNOPQRst";
    const std::string twoBlocks = encryptCredential(forty, testKey(3), otherIV);
    const std::wstring result = DecryptRJ256(wide(twoBlocks), wide(testKey(3)), testCipherIV());
    EXPECT_NE(result.substr(0, 2), L"01");
}

struct FailureCase {
    const char* name;
    std::wstring input;
    std::wstring key;
    std::optional<std::string> cipherIV;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DecryptionFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DecryptionFailures, RaiseTheDecryptionError)
{
    const auto& c = GetParam();
    EXPECT_THROW(DecryptRJ256(c.input, c.key, c.cipherIV), DecryptionError);
}

const std::wstring oneBlock = wide(encryptCredential("1234", testKey(0), testCipherIV()));

INSTANTIATE_TEST_SUITE_P(
    Cases, DecryptionFailures,
    ::testing::Values(
        FailureCase{"notBase64", L"not base64!", wide(testKey(0)), testCipherIV()},
        FailureCase{"base64WithLineBreak", oneBlock.substr(0, 20) + L"\n" + oneBlock.substr(20), wide(testKey(0)),
                    testCipherIV()},
        FailureCase{"halfBlock", wide(testsupport::encodeBase64(std::string(16, 'x'))), wide(testKey(0)), testCipherIV()},
        FailureCase{"thirtyThreeBytes", wide(testsupport::encodeBase64(std::string(33, 'x'))), wide(testKey(0)),
                    testCipherIV()},
        FailureCase{"twentyCharacterKey", oneBlock, L"0123456789abcdefghij", testCipherIV()},
        FailureCase{"keyOfSeventeenUtf8Bytes", oneBlock, L"0123456789abcd\u00E9f", testCipherIV()},
        FailureCase{"emptyKey", oneBlock, L"", testCipherIV()},
        FailureCase{"ivOfThirtyOneCharacters", oneBlock, wide(testKey(0)), testCipherIV().substr(0, 31)},
        FailureCase{"ivOfThirtyThreeCharacters", oneBlock, wide(testKey(0)), testCipherIV() + "x"},
        FailureCase{"absentIv", oneBlock, wide(testKey(0)), std::nullopt},
        FailureCase{"emptyInputStillNeedsAWellFormedIv", L"", wide(testKey(0)), testCipherIV().substr(0, 31)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecryptRJ256, EmptyInputGivesEmptyText)
{
    EXPECT_EQ(DecryptRJ256(L"", wide(testKey(0)), testCipherIV()), L"");
}

} // namespace
