/*
 * Feeds the program malformed or encrypted PDF sources built in memory and checks only how each
 * mode 1 run ends. HostileSources writes a generated document and expects one exit status plus a
 * given text somewhere in standard output. EncryptedSources first encrypts a plain one-page
 * document with the qpdf command-line tool, then accepts any status from a listed set. Every run
 * passes the same fixed thumbprint, PIN and trailing arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/expected_messages.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// Gives an empty string for zero or negative counts.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The references assume the objects are numbered 1 to 4 in list order: catalog, page tree, page,
// content stream; pagesEntries lets a case give the page tree a false /Count.
std::vector<std::string> onePageObjects(const std::string& pagesEntries = "/Kids [3 0 R] /Count 1")
{
    const std::string content = "BT /F1 12 Tf 72 700 Td (Contrat) Tj ET";
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages " + pagesEntries + " >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
}

struct HostileSource {
    const char* name;
    // Built when the case runs, so the large nesting strings exist only for their own test.
    std::function<std::string()> pdf;
    int exitStatus;
    std::string report;
};

void PrintTo(const HostileSource& c, std::ostream* os) { *os << c.name; }

class HostileSources : public ::testing::TestWithParam<HostileSource> {};

// A simple signature of a hostile source ends with the run's own exit code and message: no
// signal, no run that never ends.
TEST_P(HostileSources, EndTheRunWithItsOwnCode)
{
    TempFolder folder;
    writeFile(folder.file("source.pdf"), GetParam().pdf());
    const RunResult run = runProgram(programPath(), {"1", folder.file("source.pdf"), folder.file("signed.pdf"), "ABCD",
                                                     "-1", "1234", "-1", "0", "motif", "lieu"});
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.out << run.err;
    EXPECT_NE(run.out.find(GetParam().report), std::string::npos) << run.out;
}

const std::string error0099 = expected::error0099Start;
const std::string warning0001 = expected::startOf(expected::warning0001, " =>");

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSources,
    ::testing::Values(
        HostileSource{"deepDictionaryNothingRefersTo",
                      [] {
                          std::vector<std::string> objects = onePageObjects();
                          // 100000 nested dictionaries around a single 1, in a fifth object that
                          // the page tree never refers to.
                          objects.push_back(repeated("<< /A ", 100000) + "1" + repeated(" >>", 100000));
                          return pdfFromObjects(objects, 1);
                      },
                      99, error0099},
        HostileSource{"deepDictionaryInAnObjectStream",
                      [] { return pdfWithObjectStream(onePageObjects(), {repeated("<< /A ", 100000) + "1" + repeated(" >>", 100000)}, 1); },
                      99, error0099},
        HostileSource{"pageCountOfTenBillion",
                      [] { return pdfFromObjects(onePageObjects("/Kids [3 0 R] /Count 9999999999"), 1); }, 255,
                      warning0001}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncryptedSource {
    const char* name;
    // Spliced unquoted into a shell line, so '' passes an empty user password; the fields follow
    // qpdf's user password, owner password and key length.
    const char* qpdfEncryption;  // the arguments of qpdf --encrypt
    // Any one of these statuses passes.
    std::vector<int> exitStatuses;
};

void PrintTo(const EncryptedSource& c, std::ostream* os) { *os << c.name; }

class EncryptedSources : public ::testing::TestWithParam<EncryptedSource> {};

// The PDF library keeps what it allocated for the key of an encrypted source; the sanitizer
// build names those leaks as its own and reports anything else.
TEST_P(EncryptedSources, AreSignedOrRefusedCleanly)
{
    TempFolder folder;
    writeFile(folder.file("plain.pdf"), pdfFromObjects(onePageObjects(), 1));
    // --allow-weak-crypto lets qpdf write the 128-bit and RC4 cases, which it otherwise refuses.
    const RunResult encrypted = runShell(std::string("qpdf --allow-weak-crypto --encrypt ") + GetParam().qpdfEncryption +
                                         " -- " + folder.file("plain.pdf") + " " + folder.file("source.pdf"));
    // Without an encrypted source the run below would test nothing.
    ASSERT_EQ(encrypted.exitStatus, 0) << encrypted.err;
    const RunResult run = runProgram(programPath(), {"1", folder.file("source.pdf"), folder.file("signed.pdf"), "ABCD",
                                                     "-1", "1234", "-1", "0", "motif", "lieu"});
    EXPECT_NE(std::find(GetParam().exitStatuses.begin(), GetParam().exitStatuses.end(), run.exitStatus),
              GetParam().exitStatuses.end())
        << run.exitStatus << run.out << run.err;
}

// A source encrypted with an empty user password opens to all; one with a user password expects
// 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptedSources,
    ::testing::Values(EncryptedSource{"aes256OpenToAll", "'' owner 256", {255}},
                      EncryptedSource{"aes256WithPassword", "secret owner 256", {99}},
                      // Opened only where the crypto library still offers RC4 for its key.
                      EncryptedSource{"aes128OpenToAll", "'' owner 128 --use-aes=y", {255, 99}},
                      EncryptedSource{"rc4OpenToAll", "'' owner 128 --use-aes=n", {255, 99}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
