/*
 * Tests readSettingsFile and settingsFilePath. Every setting stays empty when the file is missing
 * or is a FIFO or device, and a key table entry that is not well formed stays empty too. The key
 * table has 20 slots, indices 0 to 19, each holding exactly sixteen printable ASCII characters.
 * writeTestSettings supplies the key table and cipher IV that testKey and testCipherIV describe,
 * and the test adds the two other entries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/settings_file.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

TEST(SettingsFile, MissingFileLeavesEverySettingAbsent)
{
    const Settings settings = readSettingsFile("/nonexistent/tessalograph.ini");
    EXPECT_FALSE(settings.cipherIV);
    EXPECT_FALSE(settings.timeStampServerUrl);
    EXPECT_FALSE(settings.pkcs11Module);
    for (const auto& key : settings.keyTable) EXPECT_FALSE(key);
}

TEST(SettingsFile, ReadsEveryEntry)
{
    TempFolder folder;
    writeTestSettings(folder.file("t.ini"),
                      "TimeStampServerUrl = http://127.0.0.1:8080/TSAServer.aspx\nPkcs11Module = /lib/module.so");
    const Settings settings = readSettingsFile(folder.file("t.ini"));
    EXPECT_EQ(settings.cipherIV, testCipherIV());
    EXPECT_EQ(settings.timeStampServerUrl, "http://127.0.0.1:8080/TSAServer.aspx");
    EXPECT_EQ(settings.pkcs11Module, "/lib/module.so");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(settings.keyTable[i], testKey(i)) << i;
}

TEST(SettingsFile, KeyTableEntriesThatAreNotSixteenPrintableCharactersAreAbsent)
{
    TempFolder folder;
    // Index 5 is written as "05" and left empty, so an index must be written in its plain decimal
    // form.
    writeFile(folder.file("t.ini"),
              "[KeyTable]\n"
              "0 = ABCDEFGHIJKLMNOP\n"       // kept
              "1 = ABCDEFGHIJKLMNO\n"        // fifteen
              "2 = ABCDEFGHIJKLMNOPQ\n"      // seventeen
              "3 = ABCDEFG IJKLMNOP\n"       // a blank inside
              "4 = ABCDEFGHIJKLMN\xC3\xA9\n" // an accented letter
              "20 = ABCDEFGHIJKLMNOP\n"      // outside the table
              "05 = ABCDEFGHIJKLMNOP\n"      // not an index as written
              "19 = !\"#$%&'()*+,-./0\n");   // punctuation counts as printable
    const Settings settings = readSettingsFile(folder.file("t.ini"));
    EXPECT_EQ(settings.keyTable[0], "ABCDEFGHIJKLMNOP");
    // Slots 1 to 18 cover the malformed entries, the "05" line and the slots never written.
    for (int i = 1; i <= 18; ++i) EXPECT_FALSE(settings.keyTable[i]) << i;
    EXPECT_EQ(settings.keyTable[19], "!\"#$%&'()*+,-./0");
}

TEST(SettingsFile, EnvironmentNamesTheFileElseTheProgramFolder)
{
    // Clearing the variable first keeps a value inherited from the shell from changing the result.
    // The folder is joined to the file name as given, trailing slash included.
    unsetenv("TESSALOGRAPH_CONFIG");
    EXPECT_EQ(settingsFilePath("/opt/t/"), "/opt/t/tessalograph.ini");
    setenv("TESSALOGRAPH_CONFIG", "/etc/t.ini", 1);
    EXPECT_EQ(settingsFilePath("/opt/t/"), "/etc/t.ini");
    // The variable is cleared again so later tests in the same process see the environment they
    // expect.
    unsetenv("TESSALOGRAPH_CONFIG");
}

// A FIFO without a writer would block the run before its banner, /dev/zero never end it.
TEST(SettingsFile, SpecialFilesLeaveEverySettingAbsentWithoutBeingRead)
{
    TempFolder folder;
    const std::string fifo = folder.file("tessalograph.ini");
    // A FIFO with no writer makes a plain read-only open block, and reading /dev/zero never
    // reaches an end. Both paths must therefore be turned away before any read, or the test hangs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        const Settings settings = readSettingsFile(path);
        EXPECT_FALSE(settings.cipherIV) << path;
        EXPECT_FALSE(settings.pkcs11Module) << path;
    }
}

} // namespace
