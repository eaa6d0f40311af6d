/*
 * Provides one test token per test process. testToken builds a MadeToken on first call, which
 * copies a prepared template folder when present and otherwise runs the token script, then fills
 * TestToken with paths and thumbprints read from the folder's files and sets SOFTHSM2_CONF to the
 * copy's configuration.
 */
#include "tests/support/test_token.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace testsupport {
namespace {

std::string firstLine(const std::string& path)
{
    const std::string text = readFile(path);
    // Keeps the text before the first CR or LF; a file without a line end is returned whole.
    return text.substr(0, text.find_first_of("\r\n"));
}

// The test run makes one token first (a CTest fixture); each test process works on its own
// copy, which costs milliseconds where making a token costs seconds.
bool copyTemplate(const std::string& destination)
{
    namespace fs = std::filesystem;
    const std::string templateFolder = TESSALOGRAPH_TEST_TOKEN_TEMPLATE;
    // Without always.sha1 and nssdb the template counts as incomplete and the caller runs the
    // script instead.
    if (!fs::exists(templateFolder + "/always.sha1") || !fs::exists(templateFolder + "/nssdb")) return false;
    fs::copy(templateFolder, destination, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string conf = readFile(destination + "/softhsm2.conf");
    // Each mention of the template folder in softhsm2.conf is pointed at the copy; skipping past
    // the inserted text stops a destination containing the template path from matching again.
    for (size_t at = conf.find(templateFolder); at != std::string::npos; at = conf.find(templateFolder, at)) {
        conf.replace(at, templateFolder.size(), destination);
        at += destination.size();
    }
    writeFile(destination + "/softhsm2.conf", conf);
    return true;
}

struct MadeToken {
    TempFolder folder;
    TestToken token;

    MadeToken()
    {
        if (!copyTemplate(folder.path())) {
            const std::string script = sourceDir() + "/scripts/make_test_token.sh";
            const RunResult made = runProgram("/bin/sh", {script, folder.path()});
            if (made.exitStatus != 0) {
                throw std::runtime_error("make_test_token.sh failed: " + made.out + made.err);
            }
        }
        token.folder = folder.path();
        token.softhsmConf = folder.file("softhsm2.conf");
        token.softhsmModule = "/usr/lib/softhsm/libsofthsm2.so";
        token.nssDatabase = "sql:" + folder.file("nssdb");
        token.caCertificate = folder.file("ca.pem");
        token.pin = "1234";
        token.rsaThumbprint = firstLine(folder.file("rsa.sha1"));
        token.ecdsaThumbprint = firstLine(folder.file("ecdsa.sha1"));
        token.noKeyThumbprint = firstLine(folder.file("nokey.sha1"));
        token.expiredThumbprint = firstLine(folder.file("expired.sha1"));
        token.caThumbprint = firstLine(folder.file("ca.sha1"));
        token.alwaysAuthenticateThumbprint = firstLine(folder.file("always.sha1"));
        setenv("SOFTHSM2_CONF", token.softhsmConf.c_str(), 1);
    }
};

} // namespace

const TestToken& testToken()
{
    // The function-local static is initialised once, on first call; if construction throws, the
    // next call tries again.
    static const std::unique_ptr<MadeToken> made = std::make_unique<MadeToken>();
    return made->token;
}

} // namespace testsupport
