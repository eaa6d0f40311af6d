/*
 * Tests credentials passed encrypted, with a key index into the settings file's 20-key table and
 * its CipherIV. Values are encrypted by the test's own reference cipher and base64, then passed to
 * the real program. Decryption under every key, PIN rules applied after decryption, malformed
 * settings and strict base64 are checked. Every run also asserts that no key, the IV or the clear
 * thumbprint appears on stdout or stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expected_messages.h"
#include "tests/support/rijndael_reference.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// 40 lower-case hexadecimal digits, the shape of a SHA-1 thumbprint.
const std::string thumbprint = "3a7f09c2d4e5b6a78190f1e2d3c4b5a697887766";

// A settings file of the test keys, and runs of the real program that read it.
class EncryptedCredentials : public ::testing::Test {
protected:
    // Each test gets its own TempFolder and a fresh settings file holding the test keys.
    EncryptedCredentials() { writeTestSettings(settingsPath()); }

    std::string settingsPath() const { return folder.file("tessalograph.ini"); }

    RunResult run(const std::vector<std::string>& args, const std::string& settings) const
    {
        RunOptions options;
        options.env = {{"TESSALOGRAPH_CONFIG", settings}};
        const RunResult result = runProgram(programPath(), args, options);
        expectNoSecretShown(result);
        return result;
    }

    RunResult run(const std::vector<std::string>& args) const { return run(args, settingsPath()); }

    static void expectNoSecretShown(const RunResult& result)
    {
        const std::string shown = result.out + result.err;
        // Keys 0 to 19, i.e. the whole table.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(shown.find(testKey(i)), std::string::npos) << "key " << i;
        EXPECT_EQ(shown.find(testCipherIV()), std::string::npos);
        EXPECT_EQ(shown.find(thumbprint), std::string::npos);
    }

    // Ten arguments; the source is missing, so whatever passes the argument phase stops at the
    // file checks after the banner.
    std::vector<std::string> arguments(const std::string& mode, const std::string& thumbprintArg, int thumbprintKey,
                                       const std::string& pinArg, int pinKey) const
    {
        return {mode, folder.file("missing.pdf"), folder.file("out.pdf"), thumbprintArg, std::to_string(thumbprintKey),
                pinArg, std::to_string(pinKey), "0", "motif", "lieu"};
    }

    TempFolder folder;
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class EveryKey : public EncryptedCredentials, public ::testing::WithParamInterface<int> {};

TEST_P(EveryKey, DecryptsValuesEncryptedByLibmcrypt)
{
    const int key = GetParam();
    const std::string encryptedThumbprint = encryptCredential(thumbprint, testKey(key), testCipherIV());
    const std::string encryptedPin = encryptCredential("4321", testKey(key), testCipherIV());

    const RunResult mode1 = run(arguments("1", encryptedThumbprint, key, "", -1));
    EXPECT_TRUE(startsWith(mode1.out, expected::bannerFirstLine)) << mode1.out;

    const RunResult mode0 = run(arguments("0", encryptedThumbprint, key, encryptedPin, key));
    EXPECT_TRUE(startsWith(mode0.out, expected::bannerFirstLine)) << mode0.out;
    EXPECT_EQ(mode0.out.find("4321"), std::string::npos);

    // Under the next key the PIN decrypts to arbitrary text, which the PIN test refuses.
    const RunResult wrongKey = run(arguments("0", encryptedThumbprint, key, encryptedPin, (key + 1) % 20));
    EXPECT_TRUE(startsWith(wrongKey.out, expected::startOf(expected::error0016, "doit"))) << wrongKey.out;
    EXPECT_EQ(wrongKey.out.find(expected::bannerFirstLine), std::string::npos);
    EXPECT_EQ(wrongKey.exitStatus, 16);
}

// Range(0, 20) yields 0 to 19; the upper bound is excluded.
INSTANTIATE_TEST_SUITE_P(KeyTable, EveryKey, ::testing::Range(0, 20));

struct PinCase {
    const char* name;
    std::string plaintext;  // what the issuing party encrypts
    std::string expectedOut;  // empty: the argument phase passes and the banner follows
};

void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

class DecryptedPins : public EncryptedCredentials, public ::testing::WithParamInterface<PinCase> {};

TEST_P(DecryptedPins, AreTestedBeforeTheBanner)
{
    const auto& c = GetParam();
    const std::string pin = encryptCredential(c.plaintext, testKey(7), testCipherIV());
    const RunResult result = run(arguments("0", "ABCD", -1, pin, 7));
    if (c.expectedOut.empty()) {
        EXPECT_TRUE(startsWith(result.out, expected::bannerFirstLine)) << result.out;
    } else {
        EXPECT_EQ(result.out, c.expectedOut);
        EXPECT_EQ(result.exitStatus, 16);
    }
}

// Accepted: four digits, or '+' and three digits, after a UTF-8 byte order mark and before a CR,
// LF, NUL or further text. Refused with exit 16: five digits, letters (with their own message), a
// minus sign, a leading line end, and an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecryptedPins,
    ::testing::Values(PinCase{"fourDigits", "0815", ""}, PinCase{"plusAndThreeDigits", "+123", ""},
                      PinCase{"followedByCrLf", "0815\r\nsecond line", ""}, PinCase{"followedByCr", "0815\r", ""},
                      PinCase{"followedByLf", "0815\n", ""}, PinCase{"afterAByteOrderMark", "\xEF\xBB\xBF" "0815", ""},
                      PinCase{"nulInside", std::string("0815\0" "99", 7), ""},
                      PinCase{"twoBlocks", "0815\n" + std::string(40, 'x'), ""},
                      PinCase{"fiveDigits", "12345", expected::error0016},
                      PinCase{"fourLetters", "abcd", expected::error0016Decrypted},
                      PinCase{"minusAndThreeDigits", "-123", expected::error0016},
                      PinCase{"lineEndFirst", "\r\n0815", expected::error0016},
                      PinCase{"emptyValue", "", expected::error0016}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncryptedCredentials, EmptyEncryptedPinGivesThePlainPinError)
{
    // An empty encrypted PIN gets the same message as a bad clear PIN, not the message for
    // decrypted text.
    const RunResult result = run(arguments("0", "ABCD", -1, "", 0));
    EXPECT_EQ(result.out, expected::error0016);
    EXPECT_EQ(result.exitStatus, 16);
}

TEST_F(EncryptedCredentials, MissingOrMalformedSettingsEndWithError0001)
{
    const std::string encrypted = encryptCredential(thumbprint, testKey(3), testCipherIV());
    std::string keyTable = "\n[KeyTable]\n";
    // Entry 3 is cut to 15 characters in every file built from this table.
    for (int i = 0; i < 20; ++i) keyTable += std::to_string(i) + " = " + (i == 3 ? testKey(i).substr(0, 15) : testKey(i)) + "\n";

    const std::string noIV = folder.file("no_iv.ini");
    writeFile(noIV, keyTable);
    const std::string shortIV = folder.file("short_iv.ini");
    writeFile(shortIV, "CipherIV = " + testCipherIV().substr(0, 31) + "\n" + keyTable);
    const std::string shortKey = folder.file("short_key.ini");
    writeFile(shortKey, "CipherIV = " + testCipherIV() + "\n" + keyTable);

    const struct {
        const char* name;
        std::string settings;
        int key;
    } cases[] = {{"missing file", folder.file("absent.ini"), 3},
                 {"no CipherIV", noIV, 3},
                 {"CipherIV of 31 characters", shortIV, 3},
                 {"KeyTable entry of 15 characters", shortKey, 3}};
    for (const auto& c : cases) {
        // Each broken setting ends with error 0001 and exit 1, before the banner.
        const RunResult result = run(arguments("1", encrypted, c.key, "", -1), c.settings);
        EXPECT_EQ(result.out, expected::error0001) << c.name;
        EXPECT_EQ(result.exitStatus, 1) << c.name;
    }

    // The other entries of that table still serve.
    const RunResult otherKey = run(arguments("1", encryptCredential(thumbprint, testKey(4), testCipherIV()), 4, "", -1),
                                   shortKey);
    EXPECT_TRUE(startsWith(otherKey.out, expected::bannerFirstLine)) << otherKey.out;
}

TEST_F(EncryptedCredentials, Base64WithWhiteSpaceOrPartialBlocksIsRefused)
{
    const std::string encrypted = encryptCredential(thumbprint, testKey(0), testCipherIV());
    // A space inside, a trailing newline, and decoded lengths of 16 and 33 bytes all fail the
    // program's base64 and block checks.
    for (const std::string& bad : {encrypted.substr(0, 20) + " " + encrypted.substr(20), encrypted + "\n",
                                  encodeBase64(std::string(16, 'x')), encodeBase64(std::string(33, 'x'))}) {
        const RunResult result = run(arguments("1", bad, 0, "", -1));
        EXPECT_EQ(result.out, expected::error0001) << bad;
        EXPECT_EQ(result.exitStatus, 1);
    }
}

} // namespace
