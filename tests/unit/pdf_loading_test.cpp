/*
 * Tests the guard against deeply nested PDF arrays and dictionaries, and the loaders that rely on
 * it. NestingScan is run over each buffer whole and then fed in pieces of several sizes, and every
 * run must report the same offset. Raw files built with the support helpers then go to
 * loadDocumentOverBytes, scribox::loadDocumentForUpdate and analyseDocument. These must refuse
 * nesting beyond maximumPdfNesting and still load nesting within it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <podofo/podofo.h>

#include "lectozone/document_analysis.h"
#include "pdf/document_loading.h"
#include "pdf/nesting_scan.h"
#include "scribox/pdf_document.h"
#include "scribox/scribox.h"
#include "tests/support/raw_pdf.h"

using namespace testsupport;

namespace {

// Concatenates times copies of text, reserving the total size up front because the cases ask for
// up to 100000 copies.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    all.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// `levels` dictionaries, each the value of the one around it.
std::string nestedDictionaries(int levels) { return repeated("<< /A ", levels) + "1" + repeated(" >>", levels); }

struct ScanCase {
    const char* name;
    std::function<std::string()> bytes;
    bool tooDeep;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class NestingScans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(NestingScans, FindNestingBeyondTheLimitFromAnyStart)
{
    // Scans the whole buffer in one call first; that offset, or notFound, is the reference every
    // piecewise scan below must reproduce.
    const std::string bytes = GetParam().bytes();
    const uint64_t whole = firstTooDeepOffset(bytes.data(), bytes.size());
    EXPECT_EQ(whole != NestingScan::notFound, GetParam().tooDeep);

    // The decoded object streams come in pieces: the answer must not depend on where they end.
    for (size_t piece : {1, 2, 3, 7, 4096}) {
        NestingScan scan;
        // std::min trims the last piece, so with 7-byte pieces a 10-byte input is fed as 7 bytes
        // and then 3. finish() must run before tooDeepAt() is read.
        for (size_t at = 0; at < bytes.size(); at += piece) scan.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        scan.finish();
        EXPECT_EQ(scan.tooDeepAt(), whole) << "pieces of " << piece;
    }
}

// Closings hidden in literal strings, hex strings or comments do not close a level, so all 70
// openings count. A non-value word or a stray parenthesis ends the count instead, which is why
// 100000 unclosed brackets in those cases stay under the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, NestingScans,
    ::testing::Values(
        ScanCase{"ordinaryObjects", [] { return "1 0 obj << /Type /Page /Kids [2 0 R] /Box [0 0 1 1] >> endobj"; }, false},
        ScanCase{"dictionariesAtTheLimit", [] { return nestedDictionaries(maximumPdfNesting); }, false},
        ScanCase{"dictionariesBeyondIt", [] { return nestedDictionaries(maximumPdfNesting + 1); }, true},
        ScanCase{"arraysBeyondIt", [] { return repeated("[", 65) + repeated("]", 65); }, true},
        ScanCase{"arraysAndDictionariesTogether", [] { return repeated("[<</K ", 33) + "1" + repeated(">>]", 33); }, true},
        ScanCase{"closedLevelsDoNotAddUp", [] { return repeated("<< /A [1 2] >> ", 10000); }, false},
        ScanCase{"runOfAngleBrackets", [] { return repeated("<", 132) + "/A 1"; }, true},
        ScanCase{"closingsHiddenInStrings", [] { return repeated("<< /A (>>) /B ", 70); }, true},
        ScanCase{"closingsHiddenInComments", [] { return repeated("<< /A %>>\n", 70); }, true},
        ScanCase{"closingsHiddenInHexStrings", [] { return repeated("[ <]]> ", 70); }, true},
        ScanCase{"openingsInStringsStillCountFromInside", [] { return "(" + repeated("[ ", 70) + ")"; }, true},
        ScanCase{"escapedParenthesisKeepsTheString", [] { return repeated("[ (a\\) ] ) ", 70); }, true},
        ScanCase{"parsesStoppedByNonValues", [] { return repeated("[ garbage ", 100000); }, false},
        ScanCase{"parsesStoppedByStrayParenthesis", [] { return repeated("[ ) ", 100000); }, false},
        ScanCase{"binaryStreamData",
                 [] {
                     // The fixed seed 7 gives the same 4 MiB of random bytes on every run, so a
                     // failure reproduces.
                     std::mt19937 random(7);
                     std::string noise(4 << 20, '\0');
                     for (char& c : noise) c = static_cast<char>(random());
                     return noise;
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The minimal document every case below adds its object to.
std::vector<std::string> onePageObjects()
{
    // Objects 1 to 4 in this order, since the references 2 0 R and 4 0 R point at their positions;
    // an object added after them becomes object 5.
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
            "<< /Length 34 >>\nstream\nBT /F1 12 Tf 72 700 Td (a) Tj ET\nendstream"};
}

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Appends object as object 5, which no other object refers to, and builds one file from all five.
std::vector<unsigned char> withObject(const std::string& object)
{
    std::vector<std::string> objects = onePageObjects();
    objects.push_back(object);
    return bytesOf(pdfFromObjects(objects, 1));
}

struct HostileFile {
    const char* name;
    std::function<std::vector<unsigned char>()> bytes;
};

void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.name; }

class HostileNesting : public ::testing::TestWithParam<HostileFile> {};

// Nothing refers to the nested object: every loader still refuses the file, before the PDF
// library's parser can overflow its stack or spend minutes on it.
TEST_P(HostileNesting, IsRefusedByEveryLoader)
{
    // Each loader fails in its own way: a PoDoFo exception, an engine exception, or an analysis
    // marked unreadable.
    const std::vector<unsigned char> bytes = GetParam().bytes();
    EXPECT_THROW(loadDocumentOverBytes(bytes, false), PoDoFo::PdfError);
    EXPECT_THROW(scribox::loadDocumentForUpdate(bytes), scribox::EngineError);
    EXPECT_FALSE(analyseDocument(bytes).readable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNesting,
    ::testing::Values(HostileFile{"dictionaries", [] { return withObject(nestedDictionaries(100000)); }},
                      HostileFile{"arrays", [] { return withObject(repeated("[", 100000) + repeated("]", 100000)); }},
                      HostileFile{"dictionariesInAnObjectStream",
                                  [] { return bytesOf(pdfWithObjectStream(onePageObjects(), {nestedDictionaries(100000)}, 1)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfLoading, NestingWithinTheLimitLoads)
{
    // Nesting one level below the limit, stored in an object stream, so the guard must let it
    // through and the library must still decode object 5.
    const std::vector<unsigned char> bytes = bytesOf(pdfWithObjectStream(onePageObjects(), {nestedDictionaries(maximumPdfNesting - 1)}, 1));
    const auto document = loadDocumentOverBytes(bytes, false);
    const PoDoFo::PdfObject* nested = document->GetObjects().GetObject(PoDoFo::PdfReference(5, 0));
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->IsDictionary());
    EXPECT_TRUE(analyseDocument(bytes).drawsText());
}

TEST(PdfLoading, AnEntryPointingPastTheEndLeavesTheOtherObjectsReadable)
{
    // Object 5's entry points beyond the file; the library reads past the end there and must
    // still be able to read every other object, as it does from a file.
    std::string pdf = pdfFromObjects(onePageObjects(), 1);
    // Adds a 20-byte cross-reference entry with offset 999999 before the trailer. It then raises
    // the subsection count and /Size from 5 to 6, so the entry is read as object 5.
    pdf.insert(pdf.find("trailer"), "0000999999 00000 n \n");
    pdf.replace(pdf.find("xref\n0 5"), 8, "xref\n0 6");
    pdf.replace(pdf.find("/Size 5"), 7, "/Size 6");
    const std::vector<unsigned char> bytes = bytesOf(pdf);
    const auto document = loadDocumentOverBytes(bytes, false);
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_TRUE(analyseDocument(bytes).drawsText());
}

} // namespace
