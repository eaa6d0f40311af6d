// Inputs on which a fuzz target found a fault, kept so the fault stays fixed. The sanitizer
// build of the suite (scripts/run-tests.sh, build-asan/) is the one that sees most of these.
#include <gtest/gtest.h>

#include "app/credentials/credential_decryption.h"
#include "app/run_end.h"
#include "app/run_parameters.h"
#include "platform/settings_file.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::testCipherIV;
using testsupport::testKey;

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

Settings testSettings()
{
    Settings settings;
    for (int i = 0; i < 20; ++i) settings.keyTable[static_cast<size_t>(i)] = testKey(i);
    settings.cipherIV = testCipherIV();
    return settings;
}

// An empty ciphertext decodes to no bytes: the empty secret buffers were handed to the
// wiping as null pointers (undefined behaviour, caught by UBSan's nonnull check).
TEST(FuzzFindings, EmptyCipherTextDecryptsToAnEmptyLine)
{
    EXPECT_EQ(DecryptRJ256(L"", wide(testKey(0)), testCipherIV()), L"");
    EXPECT_THROW(DecryptRJ256(L"", L"short", testCipherIV()), DecryptionError);
    EXPECT_THROW(DecryptRJ256(L"", wide(testKey(0)), std::nullopt), DecryptionError);
}

// The same through the argument phase: an empty encrypted thumbprint in mode 1.
TEST(FuzzFindings, EmptyEncryptedThumbprintIsReadAsAnEmptyThumbprint)
{
    const std::vector<std::string> args = {"1", "in.pdf", "out.pdf", "", "0", "1234", "-1", "0", "r", "l"};
    const RunParameters parameters = readRunParameters(args, "/program/", testSettings());
    EXPECT_EQ(parameters.thumbprint, L"");
}

} // namespace
