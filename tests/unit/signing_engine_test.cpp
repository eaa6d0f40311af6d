// The signing engine against a SoftHSM2 token, judged by pdfsig, qpdf, openssl and pdftoppm.
#include <gtest/gtest.h>

#include <array>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>
#include <podofo/podofo.h>
#include <sstream>
#include <zlib.h>

#include "scribox/scribox.h"
#include "platform/system_code_page.h"
#include "tests/support/expected_messages.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/signature_checks.h"
#include "tests/support/test_support.h"
#include "tests/support/test_token.h"
#include "tests/support/tsa_server.h"

using namespace testsupport;
using Bytes = std::vector<unsigned char>;

namespace {

// Tests turn ASCII thumbprints into wide strings through fromSystemCodePage, and turn them back
// with toSystemCodePage when printing a message.
std::wstring wide(const std::string& text) { return fromSystemCodePage(text); }
// Bytes and text hold the same bytes one for one, with no encoding step, so binary PDF content
// survives the round trip.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A document with a red box (standing for the stamped image) under the default signature
// place of every page.
// Pages with a filled rectangle where the stamp's default place is, red unless told.
struct Rgb {
    // Channels go straight to PdfPainter::SetColor on a 0-to-1 scale, so {1, 0, 0} is pure red.
    double r, g, b;
};
// The box at (300, 50), 127 by 94 points, is the same area the rendering test later crops out of
// each signed page.
std::string sourcePdf(int pages, Rgb stamp = {1.0, 0.0, 0.0})
{
    PoDoFo::PdfMemDocument document;
    for (int i = 0; i < pages; ++i) {
        // An A4 page is 842 points high; the rendering test uses that height to turn this
        // bottom-up y into pdftoppm's top-down offset.
        PoDoFo::PdfPage* page = document.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_A4));
        PoDoFo::PdfPainter painter;
        painter.SetPage(page);
        painter.SetColor(stamp.r, stamp.g, stamp.b);
        painter.Rectangle(300, 50, 127, 94);
        painter.Fill();
        // FinishPage writes the drawing into the page's content stream before the document is
        // serialised.
        painter.FinishPage();
    }
    PoDoFo::PdfRefCountedBuffer buffer;
    PoDoFo::PdfOutputDevice device(&buffer);
    // The device counts the bytes it writes, and GetLength then limits the copy out of the shared
    // buffer.
    document.Write(&device);
    return std::string(buffer.GetBuffer(), device.GetLength());
}

// The same document after an incremental update of its own (a new title).
std::string withEarlierUpdate(const std::string& pdf)
{
    PoDoFo::PdfMemDocument document;
    // Passing true loads the document for an update, so WriteUpdate appends a new section with the
    // title instead of rewriting the file; the signature then has to chain onto an update that is
    // already there.
    document.LoadFromBuffer(pdf.data(), static_cast<long>(pdf.size()), true);
    document.GetInfo()->SetTitle(PoDoFo::PdfString("Updated"));
    PoDoFo::PdfRefCountedBuffer buffer;
    PoDoFo::PdfOutputDevice device(&buffer);
    document.WriteUpdate(&device, true);
    return std::string(buffer.GetBuffer(), device.GetLength());
}

// mutool clean at its strongest garbage-collection level gives a source rewritten by another tool.
// A nonzero exit throws with mutool's error output, so a broken tool cannot pass as a clean
// source.
std::string cleanedByMutool(const std::string& pdf)
{
    TempFolder folder;
    writeFile(folder.file("in.pdf"), pdf);
    const RunResult cleaned = runProgram("mutool", {"clean", "-ggg", folder.file("in.pdf"), folder.file("out.pdf")});
    if (cleaned.exitStatus != 0) throw std::runtime_error("mutool clean failed: " + cleaned.err);
    return readFile(folder.file("out.pdf"));
}

// Settings for one call to sign(). The defaults ask for a visible, certifying signature on page 1
// at the engine's default place, with no time stamp.
struct Signing {
    std::string thumbprint;
    // The test token's PIN; the wrong-PIN test replaces it.
    std::wstring pin = L"1234";
    int page = 1;
    // Left empty, the engine uses its default place, which is where sourcePdf paints its box.
    std::optional<scribox::Rectangle> rectangle;
    // -1 turns certification off; the earlier-signature test uses it to make approval signatures.
    int certify = scribox::CertifyFormFilling;
    std::string timeStampUrl;
    std::string module;
};

// Null streams pass through unchanged; the selection-list tests pass string streams to feed
// answers and capture the list.
scribox::EngineEnvironment environment(const std::string& module, std::istream* input = nullptr,
                                       std::ostream* output = nullptr)
{
    return scribox::EngineEnvironment{module, input, output};
}

// Each call builds a new engine, loads the PDF, looks the certificate up by thumbprint across all
// tokens, sets a fixed reason, location and font, and signs. Engine errors reach the caller as
// they are, and failureOf turns them into messages.
Bytes sign(const std::string& pdf, const Signing& how)
{
    scribox::Scribox engine(environment(how.module));
    engine.LoadPDFDocument(bytesOf(pdf));
    engine.DigitalSignatureCertificate =
        engine.LoadCertificate(false, scribox::SearchByThumbprint, wide(how.thumbprint), scribox::ScopeAllTokens);
    engine.SmartCardPIN = how.pin;
    engine.SigningReason = L"Approbation du document";
    engine.SigningLocation = L"Saint-\u00C9tienne";
    engine.SaveAsPDFA = false;
    engine.FontFile = L"c:\\windows\\fonts\\arial.ttf";
    engine.VisibleSignature = true;
    engine.SignaturePage = how.page;
    engine.SignaturePosition = how.rectangle;
    engine.CertifySignature = how.certify;
    // With no URL, the time-stamping configuration is never touched.
    if (!how.timeStampUrl.empty()) engine.TimeStamping().setServerURL(how.timeStampUrl);
    Bytes signedPdf = engine.ApplyDigitalSignature();
    EXPECT_TRUE(engine.SmartCardPIN.empty()) << "the PIN must be cleared once used";
    return signedPdf;
}

// The CMS of the last signature, as DER.
std::string lastCms(const std::string& pdf)
{
    // Updates are appended, so the last /Contents< in the file belongs to the newest signature.
    // The match needs '<' right after the key with no space; with no match the result is empty.
    const auto start = pdf.rfind("/Contents<");
    if (start == std::string::npos) return "";
    std::string der;
    // 10 is the length of "/Contents<". Each step reads two hex digits as one byte until the
    // closing '>', so "3082" becomes the bytes 0x30 0x82.
    for (size_t i = start + 10; i + 1 < pdf.size() && pdf[i] != '>'; i += 2) {
        der += static_cast<char>(std::stoi(pdf.substr(i, 2), nullptr, 16));
    }
    // Drop the padding after the outer SEQUENCE.
    if (der.size() > 4 && static_cast<unsigned char>(der[1]) == 0x82) {
        der.resize(4 + (static_cast<unsigned char>(der[2]) << 8) + static_cast<unsigned char>(der[3]));
    } else if (der.size() > 5 && static_cast<unsigned char>(der[1]) == 0x83) {
        der.resize(5 + (static_cast<unsigned char>(der[2]) << 16) + (static_cast<unsigned char>(der[3]) << 8) +
                   static_cast<unsigned char>(der[4]));
    }
    return der;
}

// openssl's text dump of the CMS structure, searched below by attribute names; a failed run gives
// empty output, and every later find then fails.
std::string cmsDump(const std::string& der)
{
    TempFolder folder;
    writeFile(folder.file("cms.der"), der);
    return runProgram("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", folder.file("cms.der")}).out;
}

// Checks every judge of a signed file and that the source's bytes come first, unchanged.
void expectSound(const std::string& source, const Bytes& signedBytes)
{
    // The token fixture supplies the NSS database that pdfsig checks certificates against.
    const TestToken& token = testToken();
    TempFolder folder;
    const std::string signedPdf = textOf(signedBytes);
    writeFile(folder.file("signed.pdf"), signedPdf);
    // compare returns 0 only when the signed file begins with the whole source, byte for byte.
    // That is, the signature must be an incremental update.
    EXPECT_EQ(signedPdf.compare(0, source.size(), source), 0) << "earlier bytes changed";
    EXPECT_EQ(signatureProblems(folder.file("signed.pdf"), token.nssDatabase), "");
    EXPECT_EQ(qpdfProblems(folder.file("signed.pdf")), "");
    // Only the appended update is searched from here on, so text already in the source cannot
    // satisfy a check.
    const std::string update = signedPdf.substr(source.size());
    // The search strings have no blanks between keys and values, so they only match the engine's
    // compact way of writing.
    EXPECT_NE(update.find("/SubFilter/ETSI.CAdES.detached"), std::string::npos);
    EXPECT_NE(update.find("/M(D:"), std::string::npos);
    // Without NeedAppearances, viewers must draw the widget from its own appearance stream and not
    // rebuild it.
    EXPECT_EQ(update.find("NeedAppearances"), std::string::npos);
    EXPECT_NE(update.find("/AP<</N "), std::string::npos) << "the appearance dictionary holds /N only";
    const std::string dump = cmsDump(lastCms(signedPdf));
    EXPECT_NE(dump.find("id-smime-aa-signingCertificateV2"), std::string::npos) << dump;
    // The time-stamp token, among the unsigned attributes, has a signing time of its own.
    const std::string signedPart = dump.substr(0, dump.find("unsignedAttrs"));
    EXPECT_EQ(signedPart.find("signingTime"), std::string::npos) << "PAdES forbids the signing-time attribute";
    EXPECT_NE(dump.find("sha256"), std::string::npos);
}

// Declared ahead because the earlier-signature test calls it before its definition lower down.
std::string failureOf(const std::function<void()>& action);

// ---------------------------------------------------------------------------------------
// Sources of every shape, both key types.

struct SourceCase {
    // Used as the first half of each generated test name.
    const char* name;
    // Builds the source bytes anew for each test.
    std::string (*make)();
    // The page to sign; the three-page source is signed on its last page.
    int page;
};

std::string plainSource() { return sourcePdf(1); }
std::string cleanedSource() { return cleanedByMutool(sourcePdf(1)); }
std::string updatedSource() { return withEarlierUpdate(sourcePdf(1)); }
std::string multiPageSource() { return sourcePdf(3); }
std::string sourceWithoutFinalEndOfLine()
{
    std::string pdf = sourcePdf(1);
    while (!pdf.empty() && (pdf.back() == '\n' || pdf.back() == '\r')) pdf.pop_back();
    return pdf;
}

const SourceCase sourceCases[] = {
    {"plain", plainSource, 1},
    {"mutool_clean_ggg", cleanedSource, 1},
    {"earlier_update", updatedSource, 1},
    {"last_of_three_pages", multiPageSource, 3},
    {"no_final_end_of_line", sourceWithoutFinalEndOfLine, 1},
};

// The bool picks the key type: true signs with the ECDSA key, false with the RSA key.
class SignedSources : public ::testing::TestWithParam<std::tuple<SourceCase, bool>> {};

TEST_P(SignedSources, ValidateAndKeepEveryEarlierByte)
{
    const auto& [source, ecdsa] = GetParam();
    const TestToken& token = testToken();
    const std::string pdf = source.make();
    Signing how;
    how.thumbprint = ecdsa ? token.ecdsaThumbprint : token.rsaThumbprint;
    how.page = source.page;
    const Bytes signedBytes = sign(pdf, how);
    expectSound(pdf, signedBytes);
    const std::string update = textOf(signedBytes).substr(pdf.size());
    // With the default CertifyFormFilling, the update must carry a DocMDP transform with
    // permission level /P 2, the level that still allows form filling and signing, and must
    // register it under the catalog's /Perms.
    EXPECT_NE(update.find("/TransformMethod/DocMDP"), std::string::npos);
    EXPECT_NE(update.find("/P 2"), std::string::npos);
    EXPECT_NE(update.find("/Perms<</DocMDP"), std::string::npos);
}

// Combine yields 5 sources times 2 key types, 10 tests named like plain_rsa or
// last_of_three_pages_ecdsa.
INSTANTIATE_TEST_SUITE_P(Cases, SignedSources, ::testing::Combine(::testing::ValuesIn(sourceCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_ecdsa" : "_rsa");
                         });

// A PAdES signature in a file older than PDF 2.0 declares the ESIC extension in the update's
// catalog, besides the developer extensions already there; a file below 1.7 is raised to 1.7.
struct ExtensionCase {
    const char* name;
    std::string header;
    std::string catalogEntries;
    // Each string must appear in the appended update; those in absent must not.
    std::vector<std::string> expected;  // in the update
    std::vector<std::string> absent;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class PadesExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(PadesExtension, IsDeclaredBelowPdf20)
{
    const ExtensionCase& c = GetParam();
    // Builds the same three-object document as the signature-field tests, with extra catalog
    // entries.
    std::string pdf = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R " + c.catalogEntries + " >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"},
                                     1);
    // The first 8 characters are overwritten by a header that is also 8 characters long, so no
    // byte offset in the cross-reference moves.
    pdf.replace(0, 8, c.header);
    Signing how;
    how.thumbprint = testToken().rsaThumbprint;
    const Bytes signedBytes = sign(pdf, how);
    expectSound(pdf, signedBytes);
    const std::string update = textOf(signedBytes).substr(pdf.size());
    for (const auto& text : c.expected) EXPECT_NE(update.find(text), std::string::npos) << text << "\n" << update;
    for (const auto& text : c.absent) EXPECT_EQ(update.find(text), std::string::npos) << text << "\n" << update;
}

// Written in the engine's compact form, so it can be found as a plain substring of the update.
const std::string esic = "/ESIC<</BaseVersion/1.7/ExtensionLevel 2>>";

// A 1.4 header is raised through the catalog's /Version, a 1.7 header needs no /Version, an
// existing ADBE extension is written back next to ESIC, and a catalog /Version 2.0 wins over the
// 1.7 header, so no ESIC appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, PadesExtension,
    ::testing::Values(ExtensionCase{"pdf14", "%PDF-1.4", "", {esic, "/Version/1.7"}, {}},
                      ExtensionCase{"pdf17", "%PDF-1.7", "", {esic}, {"/Version"}},
                      ExtensionCase{"otherExtensionKept", "%PDF-1.7",
                                    "/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>",
                                    {esic, "/ADBE<</BaseVersion/1.7/ExtensionLevel 8>>"}, {}},
                      ExtensionCase{"pdf20InTheCatalog", "%PDF-1.7", "/Version /2.0", {}, {"ESIC"}}),
    [](const auto& info) { return std::string(info.param.name); });

// After an earlier signature, an approval signature is added as asked; a certification,
// which must be a document's first signature, is refused instead of turned into one.
TEST(SigningEngine, AddsAnApprovalSignatureAfterAnEarlierOneButRefusesToCertify)
{
    const TestToken& token = testToken();
    Signing first;
    first.thumbprint = token.ecdsaThumbprint;
    // The first signature is an approval, so the document carries no DocMDP entry that a later
    // signature could break.
    first.certify = -1;
    const std::string once = textOf(sign(sourcePdf(1), first));
    Signing second;
    second.thumbprint = token.rsaThumbprint;
    // An explicit rectangle keeps the second widget off the first one's default place.
    second.rectangle = scribox::Rectangle{100, 300, 150, 60};
    // The default certify setting asks for certification, which the engine must refuse on a signed
    // document with a message about the first signature.
    EXPECT_NE(failureOf([&] { sign(once, second); }).find("premiere signature"), std::string::npos);
    // The same request as an approval goes through.
    second.certify = -1;
    const Bytes twice = sign(once, second);
    expectSound(once, twice);
    // Both signatures are approvals, so DocMDP must appear nowhere in the file.
    EXPECT_EQ(textOf(twice).find("DocMDP"), std::string::npos);
    // pdfsig must fail on /dev/null; otherwise a report that found nothing could not be told apart
    // from a broken tool.
    EXPECT_NE(pdfsigReport("/dev/null", token.nssDatabase).exitStatus, 0);  // the judge itself is alive
    TempFolder folder;
    writeFile(folder.file("twice.pdf"), textOf(twice));
    const std::string report = pdfsigReport(folder.file("twice.pdf"), token.nssDatabase).out;
    // A second signature in pdfsig's report shows the first one is still there next to the new
    // one.
    EXPECT_NE(report.find("Signature #2"), std::string::npos) << report;
}

TEST(SigningEngine, TimeStampedSignatureFitsAndValidates)
{
    const TestToken& token = testToken();
    // One local time-stamp server serves both key types in the loop below.
    TsaServer server;
    const std::string pdf = sourcePdf(1);
    for (const std::string& thumbprint : {token.rsaThumbprint, token.ecdsaThumbprint}) {
        Signing how;
        how.thumbprint = thumbprint;
        how.timeStampUrl = server.url();
        const Bytes signedBytes = sign(pdf, how);
        expectSound(pdf, signedBytes);
        const std::string dump = cmsDump(lastCms(textOf(signedBytes)));
        // The time-stamp token sits in the CMS as its own attribute; expectSound has already
        // checked that it adds no signing time among the signed attributes.
        EXPECT_NE(dump.find("id-smime-aa-timeStampToken"), std::string::npos) << dump;
    }
}

// ---------------------------------------------------------------------------------------
// The visible signature: drawn over the stamped image, which stays visible.

struct Pixels {
    // Stays 0 by 0 with no data when pdftoppm fails, and the caller's size check then fails.
    int width = 0, height = 0;
    std::string rgb;
};

Pixels renderArea(const std::string& pdfPath, int page, int x, int yFromTop, int width, int height)
{
    TempFolder folder;
    // At 72 dpi one pixel is one point. -x, -y, -W and -H crop in pixels from the top-left, and
    // -singlefile writes area.ppm with no page-number suffix.
    const RunResult rendered = runProgram("pdftoppm", {"-r", "72", "-f", std::to_string(page), "-l", std::to_string(page),
                                                       "-x", std::to_string(x), "-y", std::to_string(yFromTop), "-W",
                                                       std::to_string(width), "-H", std::to_string(height), "-singlefile",
                                                       pdfPath, folder.file("area")});
    Pixels pixels;
    if (rendered.exitStatus != 0) return pixels;
    std::istringstream ppm(readFile(folder.file("area.ppm")));
    std::string magic;
    int maximum = 0;
    // Reads the PPM header: magic number, width, height and maximum value.
    ppm >> magic >> pixels.width >> pixels.height >> maximum;
    // A single whitespace byte separates the header from the binary pixels, and get() skips it.
    ppm.get();
    // The rest of the stream is pixel data, 3 bytes per pixel as the caller's size check expects.
    pixels.rgb.assign(std::istreambuf_iterator<char>(ppm), {});
    return pixels;
}

// The text reads whatever the image: black on a white band at the foot of the rectangle,
// the stamp (here a light and a dark one) visible above it.
TEST(SigningEngine, VisibleSignatureTextReadsOnAWhiteBandUnderTheStamp)
{
    const TestToken& token = testToken();
    const struct {
        const char* name;
        Rgb stamp;
        // Loose thresholds, so anti-aliased or colour-converted stamp pixels still count.
        bool (*isStamp)(unsigned char r, unsigned char g, unsigned char b);
    } cases[] = {
        {"red", {1.0, 0.0, 0.0}, [](unsigned char r, unsigned char g, unsigned char b) { return r > 200 && g < 60 && b < 60; }},
        {"near black", {0.05, 0.05, 0.1},
         [](unsigned char r, unsigned char g, unsigned char b) { return r < 40 && g < 40 && b < 60; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Signing how;
        how.thumbprint = token.rsaThumbprint;  // no rectangle: the stamp's default place
        TempFolder folder;
        writeFile(folder.file("signed.pdf"), textOf(sign(sourcePdf(1, c.stamp), how)));
        // The default place (300, 50, 127 x 94) on an A4 page, 842 points high.
        const int width = 127, height = 94;
        // The box spans y 50 to 144 from the bottom, so its top edge is 842 - 144 = 698 points
        // from the top of the page.
        const Pixels area = renderArea(folder.file("signed.pdf"), 1, 300, 842 - 144, width, height);
        // 3 x 127 x 94 = 35814 bytes for a complete crop.
        ASSERT_EQ(area.rgb.size(), static_cast<size_t>(3 * width * height));
        const auto pixel = [&](int x, int y) {
            // Rows are stored top to bottom and each row holds width pixels, so pixel (x, y)
            // starts at byte 3 x (y x 127 + x).
            const size_t at = 3 * (static_cast<size_t>(y) * width + x);
            return std::array<unsigned char, 3>{static_cast<unsigned char>(area.rgb[at]),
                                                static_cast<unsigned char>(area.rgb[at + 1]),
                                                static_cast<unsigned char>(area.rgb[at + 2])};
        };
        int stampAbove = 0, white = 0, dark = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto [r, g, b] = pixel(x, y);
                // With height 94, rows 0 to 46 are tested for the stamp and rows 70 to 93 form the
                // band; rows 47 to 69 are ignored.
                if (y < height / 2) {
                    if (c.isStamp(r, g, b)) ++stampAbove;
                } else if (y >= height * 3 / 4) {  // the foot: the band
                    if (r > 235 && g > 235 && b > 235) ++white;
                    if (r < 120 && g < 120 && b < 120) ++dark;
                }
            }
        }
        // half = 127 x 47 = 5969 pixels and foot = 127 x 24 = 3048, matching the two row ranges
        // above.
        const int half = width * (height / 2), foot = width * (height - height * 3 / 4);
        // More than 5372 of the top half's 5969 pixels must still show the stamp colour.
        EXPECT_GT(stampAbove, half * 9 / 10) << "the stamp stays visible above the text";
        // On a dark stamp, the dark pixels of a band without backing would be nearly all of it.
        EXPECT_GT(white, foot / 2) << "the text has a white backing";
        EXPECT_GT(dark, 50) << "dark text is drawn on it";
        // pdffonts lists each font's type, with emb and sub columns; a " no " in the output means
        // some font is not embedded or not subset.
        const RunResult fonts = runProgram("pdffonts", {folder.file("signed.pdf")});
        EXPECT_NE(fonts.out.find("CID TrueType"), std::string::npos) << fonts.out;
        EXPECT_EQ(fonts.out.find(" no "), std::string::npos) << "every font embedded and subset:\n" << fonts.out;
    }
}

// ---------------------------------------------------------------------------------------
// The certificate lookup by thumbprint and the simple name.

TEST(SigningEngine, ThumbprintIsComparedIgnoringCaseAndBlanks)
{
    const TestToken& token = testToken();
    scribox::Scribox engine(environment(""));
    // Thumbprint lower-cased with a blank after each pair of digits, so "AB12" becomes "ab 12 ".
    std::string spaced;
    for (size_t i = 0; i < token.rsaThumbprint.size(); ++i) {
        spaced += static_cast<char>(std::tolower(static_cast<unsigned char>(token.rsaThumbprint[i])));
        if (i % 2 == 1) spaced += ' ';
    }
    // A leading tab and a trailing blank as well; the lookup must still find the RSA certificate.
    const auto found = engine.LoadCertificate(false, scribox::SearchByThumbprint, L"\t" + wide(spaced) + L" ",
                                              scribox::ScopeAllTokens);
    // The second argument picks between the subject's simple name (false) and the issuer's (true).
    EXPECT_EQ(found.GetNameInfo(scribox::SimpleName, false), L"Test Signer RSA");
    EXPECT_EQ(found.GetNameInfo(scribox::SimpleName, true), L"Tessalograph Test CA");
    // A default-constructed certificate has no name to give, and asking for one throws.
    EXPECT_THROW(scribox::X509Certificate2().GetNameInfo(scribox::SimpleName, false), scribox::EngineError);
}

TEST(SigningEngine, ThumbprintsThatMatchNothingFailWithASentence)
{
    const TestToken& token = testToken();
    // Inputs: empty, blanks only, one character short, two characters extra, non-hex first
    // characters, non-ASCII in front, 5000 characters, and two certificates whose key is not on
    // the token.
    const std::wstring cases[] = {
        L"",
        L"   ",
        wide(token.rsaThumbprint.substr(0, 39)),
        wide(token.rsaThumbprint + "00"),
        wide("ZZ" + token.rsaThumbprint.substr(2)),
        L"\u00e9\u4e2d\U0001F600" + wide(token.rsaThumbprint),
        std::wstring(5000, L'A'),
        wide(token.caThumbprint),  // a certificate without a key
        wide(token.noKeyThumbprint),
    };
    scribox::Scribox engine(environment(""));
    for (const auto& text : cases) {
        try {
            engine.LoadCertificate(false, scribox::SearchByThumbprint, text, scribox::ScopeAllTokens);
            ADD_FAILURE() << "found a certificate for " << toSystemCodePage(text);
        } catch (const scribox::EngineError& error) {
            // A message longer than 20 characters, so a sentence and not a bare code.
            EXPECT_GT(std::string(error.what()).size(), 20u);
        }
    }
    // The lookup of the keyless certificate is repeated to check that its message names the
    // missing private key.
    try {
        engine.LoadCertificate(false, scribox::SearchByThumbprint, wide(token.noKeyThumbprint), scribox::ScopeAllTokens);
    } catch (const scribox::EngineError& error) {
        EXPECT_NE(std::string(error.what()).find("cle privee"), std::string::npos) << error.what();
    }
}

// ---------------------------------------------------------------------------------------
// The selection list.

TEST(SigningEngine, SelectionListAsksAgainUntilAValidNumber)
{
    const TestToken& token = testToken();
    // A non-number, 0, out-of-range 99, and finally 2 with blanks around it, which must be
    // accepted.
    std::istringstream input("abc\n0\n99\n 2 \n");
    std::ostringstream output;
    scribox::Scribox engine(environment("", &input, &output));
    const auto chosen = engine.LoadCertificate(false, L"", L"Digital certificates", L"Select the digital certificate",
                                               scribox::ScopeAllTokens);
    const std::string shown = output.str();
    // Exactly one character comes before the title, which is then followed by the message line.
    EXPECT_EQ(shown.find("Digital certificates\nSelect the digital certificate\n"), 1u) << shown;
    for (const auto* name : {"Test Signer RSA", "Test Signer ECDSA", "Test Signer Expired"}) {
        EXPECT_NE(shown.find(name), std::string::npos) << shown;
    }
    // Certificates without a private key must not appear among the choices.
    EXPECT_EQ(shown.find("Without Key"), std::string::npos) << "only certificates with a key are offered";
    EXPECT_NE(shown.find(token.rsaThumbprint), std::string::npos);
    // The expired certificate is offered, marked as expired.
    EXPECT_NE(shown.find("(expire)"), std::string::npos);
    // Four prompts: three refused answers, then the choice.
    size_t prompts = 0;
    // Searching again from at + 1 counts every prompt, one after another.
    for (auto at = shown.find("Numero du certificat"); at != std::string::npos; at = shown.find("Numero du certificat", at + 1)) {
        ++prompts;
    }
    EXPECT_EQ(prompts, 4u);
    // Answers from a pipe are not echoed: each prompt's line ends once its answer is read.
    EXPECT_NE(shown.find("abandonner) : \nChoix invalide.\n"), std::string::npos) << shown;
    ASSERT_GE(shown.size(), 5u);
    // The output ends with the last prompt and its line break, so nothing is printed after a valid
    // choice.
    EXPECT_EQ(shown.substr(shown.size() - 5), ") : \n") << shown;
    // The second line of the list is the chosen one.
    const auto second = shown.find("  2. ");
    ASSERT_NE(second, std::string::npos);
    const std::string name = toSystemCodePage(chosen.GetNameInfo(scribox::SimpleName, false));
    EXPECT_EQ(shown.compare(second + 5, name.size(), name), 0) << shown;
    // In the order of the subjects' names, whatever order the token lists them in: a number
    // means the same certificate from one run to the next.
    const size_t alwaysAuthenticate = shown.find("Test Signer Always");
    const size_t ecdsa = shown.find("Test Signer ECDSA");
    const size_t expired = shown.find("Test Signer Expired");
    const size_t rsa = shown.find("Test Signer RSA");
    // The four test signers' names are in alphabetical order, and the list must follow it.
    EXPECT_TRUE(alwaysAuthenticate < ecdsa && ecdsa < expired && expired < rsa) << shown;
}

TEST(SigningEngine, SelectionListFailsInsteadOfWaiting)
{
    // Only called so the token exists; its fields are not needed here.
    testToken();
    // Each answer stream runs out without a usable choice, so the engine must throw and not wait
    // for more input.
    for (const char* answers : {"", "\n", "x\n", "   \n3"}) {
        std::istringstream input(answers);
        std::ostringstream output;
        scribox::Scribox engine(environment("", &input, &output));
        EXPECT_THROW(engine.LoadCertificate(false, L"", L"t", L"m", scribox::ScopeAllTokens), scribox::EngineError)
            << "answers: " << answers;
    }
}

// ---------------------------------------------------------------------------------------
// Bad input: a clear failure, never a crash, never a partial output.

std::string failureOf(const std::function<void()>& action)
{
    // Only EngineError is caught; any other exception still fails the test.
    try {
        action();
    } catch (const scribox::EngineError& error) {
        return error.what();
    }
    return "";
}

// OpenSC's logging module: it forwards each call to the module named in PKCS11SPY and writes the
// log to PKCS11SPY_OUTPUT.
const char* const spyModule = "/usr/lib/x86_64-linux-gnu/pkcs11-spy.so";

// Runs the action in a child process and returns its failure message ("" when it went
// through, "?" when the child died). OpenSC's spy module, which logs every PKCS#11 call,
// reads its settings once per process and leaks on unload: it only ever lives in a child.
std::string failureInChild(const std::function<void()>& action)
{
    int pipeEnds[2];
    // "?" also reports a pipe that could not be created, the same as a child that died.
    if (pipe(pipeEnds) != 0) return "?";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The child runs the action and sends back its message; an empty message means it
        // succeeded.
        const std::string message = failureOf(action);
        const ssize_t written = write(pipeEnds[1], message.data(), message.size());
        // _exit skips static destructors and gtest's exit handling in the copy. The status is 0
        // only when the whole message went through the pipe.
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    // The parent closes its write end so read returns 0 once the child closes its own, which ends
    // the loop below.
    close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed or could not write is reported as "?", never as an empty success.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? message : "?";
}

TEST(SigningEngine, WrongPinFailsAfterOneLoginAttempt)
{
    const TestToken& token = testToken();
    TempFolder folder;
    // Set before the fork so the child, the only process that loads the spy, inherits them.
    setenv("PKCS11SPY", token.softhsmModule.c_str(), 1);
    setenv("PKCS11SPY_OUTPUT", folder.file("spy.log").c_str(), 1);
    Signing how;
    how.thumbprint = token.rsaThumbprint;
    // A wrong PIN; the token rejects it at login.
    how.pin = L"9999";
    how.module = spyModule;
    const std::string message = failureInChild([&] { sign(sourcePdf(1), how); });
    // Removed right after the child ends, so later tests never see the spy settings.
    unsetenv("PKCS11SPY");
    unsetenv("PKCS11SPY_OUTPUT");
    EXPECT_NE(message.find("PIN"), std::string::npos) << message;
    EXPECT_EQ(message.find("9999"), std::string::npos) << "the PIN is never shown";
    const std::string log = readFile(folder.file("spy.log"));
    size_t logins = 0;
    // The log must hold exactly one C_Login: a rejected PIN is not tried again.
    for (auto at = log.find("C_Login"); at != std::string::npos; at = log.find("C_Login", at + 1)) ++logins;
    EXPECT_EQ(logins, 1u);
}

// Such keys (common on qualified-signature cards) ask for the PIN again at the signature;
// the engine answers with the run's PIN, with no console prompt.
TEST(SigningEngine, KeyThatAsksForThePinAtEachSignatureSigns)
{
    const TestToken& token = testToken();
    TempFolder folder;
    setenv("PKCS11SPY", token.softhsmModule.c_str(), 1);
    setenv("PKCS11SPY_OUTPUT", folder.file("spy.log").c_str(), 1);
    Signing how;
    how.thumbprint = token.alwaysAuthenticateThumbprint;
    how.module = spyModule;
    const std::string pdf = sourcePdf(1);
    // The signed file can only reach the parent through the file system, so the child writes it to
    // disk; an empty message means the child signed without failing.
    EXPECT_EQ(failureInChild([&] { writeFile(folder.file("signed.pdf"), textOf(sign(pdf, how))); }), "");
    unsetenv("PKCS11SPY");
    unsetenv("PKCS11SPY_OUTPUT");
    expectSound(pdf, bytesOf(readFile(folder.file("signed.pdf"))));
    const std::string log = readFile(folder.file("spy.log"));
    // The log must show the extra login of the context-specific user type that this kind of key
    // asks for.
    EXPECT_NE(log.find("CKU_CONTEXT_SPECIFIC"), std::string::npos);
}

// A token that another process keeps busy is read again before its certificate is declared
// absent; a token that answers with errors makes the store unreadable, which is no missing
// certificate (a choice from the list of such a store would not help).
TEST(SigningEngine, BusyTokenIsReadAgainAndUnreadableTokenIsNoMissingCertificate)
{
    const TestToken& token = testToken();
    // Test module whose faults are chosen through an environment variable.
    const std::string faultyModule = std::string(TESSALOGRAPH_FIXTURE_LIBRARY_FOLDER) + "faulty_pkcs11.so";
    const std::string pdf = sourcePdf(1);
    // With this fault the module reports a busy token, and signing must still end in a sound file.
    setenv("TESSALOGRAPH_PKCS11_FAULT", "busy:2", 1);
    Signing how;
    how.thumbprint = token.rsaThumbprint;
    how.module = faultyModule;
    expectSound(pdf, sign(pdf, how));

    setenv("TESSALOGRAPH_PKCS11_FAULT", "unreadable", 1);
    scribox::Scribox engine(environment(faultyModule));
    try {
        engine.LoadCertificate(false, scribox::SearchByThumbprint, wide(token.rsaThumbprint), scribox::ScopeAllTokens);
        ADD_FAILURE() << "an unreadable token must fail the lookup";
    } catch (const scribox::StoreUnreadableError& error) {
        // The expected message is built from the token label and the error code the module
        // returns.
        EXPECT_NE(std::string(error.what()).find(expected::tokenUnreadable("tessalograph-test", "CKR 0x00000030")),
                  std::string::npos)
            << error.what();
    }
    std::istringstream input("1\n");
    std::ostringstream output;
    scribox::Scribox listing(environment(faultyModule, &input, &output));
    // The listing fails as an unreadable store, just like the lookup by thumbprint.
    EXPECT_THROW(listing.LoadCertificate(false, L"", L"t", L"m", scribox::ScopeAllTokens), scribox::StoreUnreadableError);
    // Nothing is printed before the failure.
    EXPECT_EQ(output.str(), "") << "no list of a store read in part";
    unsetenv("TESSALOGRAPH_PKCS11_FAULT");
}

TEST(SigningEngine, ExpiredCertificateStillSigns)
{
    const TestToken& token = testToken();
    Signing how;
    how.thumbprint = token.expiredThumbprint;
    TempFolder folder;
    writeFile(folder.file("signed.pdf"), textOf(sign(sourcePdf(1), how)));
    const std::string report = pdfsigReport(folder.file("signed.pdf"), token.nssDatabase).out;
    // An expired signer still produces a signature that pdfsig reports as valid.
    EXPECT_NE(report.find("Signature is Valid"), std::string::npos) << report;
}

TEST(SigningEngine, StoreProblemsAreClearFailures)
{
    const TestToken& token = testToken();
    TempFolder folder;
    writeFile(folder.file("not-a-module.so"), "plain text");
    // A text file, a missing file, a real shared library with no PKCS#11 interface, and a folder:
    // each must fail with a message about the module.
    for (const std::string& module : {folder.file("not-a-module.so"), folder.file("missing.so"),
                                      std::string("/usr/lib/x86_64-linux-gnu/libz.so.1"), folder.path()}) {
        scribox::Scribox engine(environment(module));
        const std::string message = failureOf(
            [&] { engine.LoadCertificate(false, scribox::SearchByThumbprint, wide(token.rsaThumbprint), scribox::ScopeAllTokens); });
        EXPECT_NE(message.find("module PKCS#11"), std::string::npos) << module << ": " << message;
    }
    // No token: SoftHSM without any initialised token.
    writeFile(folder.file("empty.conf"), "directories.tokendir = " + folder.path() + "\nobjectstore.backend = file\n");
    // Applies to SoftHSM in this process until it is set back to the token's own configuration at
    // the end of the test.
    setenv("SOFTHSM2_CONF", folder.file("empty.conf").c_str(), 1);
    {
        scribox::Scribox engine(environment(token.softhsmModule));
        EXPECT_NE(failureOf([&] {
                      engine.LoadCertificate(false, scribox::SearchByThumbprint, wide(token.rsaThumbprint),
                                             scribox::ScopeAllTokens);
                  }).find("aucun jeton"),
                  std::string::npos);
        std::istringstream input("1\n");
        std::ostringstream output;
        scribox::Scribox listing(environment(token.softhsmModule, &input, &output));
        // Any message will do: the selection list fails without a token too.
        EXPECT_NE(failureOf([&] { listing.LoadCertificate(false, L"", L"t", L"m", scribox::ScopeAllTokens); }), "");
    }
    setenv("SOFTHSM2_CONF", token.softhsmConf.c_str(), 1);
}

TEST(SigningEngine, DocumentsItCannotSignFailClearly)
{
    const TestToken& token = testToken();
    const std::string good = sourcePdf(1);
    TempFolder folder;
    writeFile(folder.file("plain.pdf"), good);
    // Encrypted with an empty user password, so opening needs no password, but the file is still
    // encrypted.
    runProgram("qpdf", {"--encrypt", "", "owner", "256", "--", folder.file("plain.pdf"), folder.file("encrypted.pdf")});
    // An empty input, plain text, a third of a PDF, 4096 zero bytes, and an encrypted PDF: each
    // must fail at load time.
    const std::string documents[] = {"", "not a pdf at all", good.substr(0, good.size() / 3), std::string(4096, '\0'),
                                     readFile(folder.file("encrypted.pdf"))};
    for (const auto& document : documents) {
        scribox::Scribox engine(environment(""));
        EXPECT_NE(failureOf([&] { engine.LoadPDFDocument(bytesOf(document)); }), "") << document.substr(0, 20);
    }
    // A page the document does not have, and an empty rectangle.
    for (int variant = 0; variant < 3; ++variant) {
        Signing how;
        how.thumbprint = token.rsaThumbprint;
        if (variant == 0) how.page = 2;
        if (variant == 1) how.page = 0;
        if (variant == 2) how.rectangle = scribox::Rectangle{10, 10, 0, 40};
        EXPECT_NE(failureOf([&] { sign(good, how); }), "") << "variant " << variant;
    }
    // Nothing loaded, nothing chosen.
    scribox::Scribox engine(environment(""));
    // Signing before any document is loaded fails, and so does signing after a load with no
    // certificate chosen.
    EXPECT_NE(failureOf([&] { engine.ApplyDigitalSignature(); }), "");
    engine.LoadPDFDocument(bytesOf(good));
    EXPECT_NE(failureOf([&] { engine.ApplyDigitalSignature(); }), "");
}

// A document whose objects sit in an object stream that inflates to `inflated` bytes.
std::string objectStreamBomb(size_t inflated)
{
    // The one object in the stream is padded with blanks up to `inflated` bytes, so the stream
    // inflates to exactly that size.
    std::string objects = "1 0 << /Type /Catalog /Pages 2 0 R >>";
    objects.resize(inflated, ' ');
    // compressBound gives the worst-case output size; after compress2 at level 9, size holds the
    // real length, which the resize keeps.
    uLongf size = compressBound(objects.size());
    std::string compressed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(objects.data()),
              objects.size(), 9);
    compressed.resize(size);
    std::string pdf = "%PDF-1.5\n";
    // Each offset is recorded before its object is appended, which is the byte where its "obj"
    // line starts.
    const size_t stream = pdf.size();
    // With /N 1 /First 4, the header "1 0 " names object 1 at offset 0 and is 4 bytes long, so the
    // object starts at byte 4.
    pdf += "3 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length " + std::to_string(compressed.size()) +
           " >>\nstream\n" + compressed + "\nendstream\nendobj\n";
    const size_t pages = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n";
    const size_t page = pdf.size();
    pdf += "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n";
    const size_t xref = pdf.size();
    // Cross-reference stream rows: type (1 byte), offset or stream number (4), generation or index (2).
    std::string rows;
    // Each row is 7 bytes, matching /W [1 4 2], with numbers stored high byte first: row(1, 9, 0)
    // gives 01 00 00 00 09 00 00.
    const auto row = [&rows](int type, size_t field, int index) {
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
        rows += static_cast<char>((index >> 8) & 0xFF);
        rows += static_cast<char>(index & 0xFF);
    };
    // Object 0 is the free-list head, with generation 65535.
    row(0, 0, 65535);
    // Object 1 is compressed: type 2, in object stream 3, at index 0.
    row(2, 3, 0);
    // Objects 2, 3, 4 and 5 follow in number order, each at the offset recorded before it was
    // written.
    row(1, pages, 0);
    row(1, stream, 0);
    row(1, page, 0);
    row(1, xref, 0);
    // /Size 6 covers objects 0 to 5, and /Root points at object 1, which is only reachable through
    // the object stream.
    pdf += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Encrypted sources of every kind the library knows, and a decompression bomb: a clear
// failure, and nothing of the document left behind (the sanitizer build checks the leaks).
TEST(SigningEngine, EncryptedAndBombSourcesFailClearlyAndFreeEverything)
{
    TempFolder folder;
    writeFile(folder.file("plain.pdf"), sourcePdf(1));
    // RC4 at 40 and 128 bits, AES at 128 and 256, with and without a user password.
    const std::vector<std::vector<std::string>> encryptions = {
        {"", "owner", "40"}, {"", "owner", "128", "--use-aes=n"}, {"", "owner", "128", "--use-aes=y"},
        {"", "owner", "256"}, {"user", "owner", "128", "--use-aes=n"}, {"user", "owner", "256"}};
    std::vector<std::string> documents;
    for (const auto& encryption : encryptions) {
        // Without --allow-weak-crypto, qpdf refuses to write the RC4 variants.
        std::vector<std::string> arguments = {"--allow-weak-crypto", "--encrypt"};
        arguments.insert(arguments.end(), encryption.begin(), encryption.end());
        arguments.insert(arguments.end(), {"--", folder.file("plain.pdf"), folder.file("encrypted.pdf")});
        ASSERT_EQ(runProgram("qpdf", arguments).exitStatus, 0);
        documents.push_back(readFile(folder.file("encrypted.pdf")));
    }
    for (const auto& document : documents) {
        scribox::Scribox engine(environment(""));
        // Every encryption kind must give the same exact message, including those with a user
        // password.
        EXPECT_EQ(failureOf([&] { engine.LoadPDFDocument(bytesOf(document)); }), expected::documentEncrypted)
            << document.substr(0, 300);
    }
    // Bombs: an object stream that inflates to 8 MB, the same cut short, and one that promises
    // more objects than it holds.
    std::string bomb = objectStreamBomb(8 * 1024 * 1024);
    std::string cut = bomb;
    // 7 is the length of "stream\n": 4000 bytes are removed starting 2000 bytes into the
    // compressed data.
    cut.erase(cut.find("stream\n") + 7 + 2000, 4000);
    std::string overpromising = bomb;
    // /N 9 claims nine objects in a stream that holds one.
    overpromising.replace(overpromising.find("/N 1 "), 5, "/N 9 ");
    for (const std::string& document : {bomb, cut, overpromising}) {
        scribox::Scribox engine(environment(""));
        // The message is not checked; what matters is that loading ends without a crash and frees
        // everything.
        failureOf([&] { engine.LoadPDFDocument(bytesOf(document)); });
    }
}

TEST(SigningEngine, TimeStampServerMustBeAnAbsoluteHttpUrl)
{
    scribox::TSAConfiguration configuration;
    // Rejected: empty, no scheme, ftp, no host, empty host, a blank in the host, and a file
    // scheme.
    for (const char* url : {"", "tsa.example/TSAServer.aspx", "ftp://tsa.example/", "http://", "http:///path",
                            "http://tsa example/", "file:///etc/passwd"}) {
        EXPECT_THROW(configuration.setServerURL(url), scribox::EngineError) << url;
    }
    // A scheme in capitals and an explicit port are accepted, and the URL is kept exactly as
    // given.
    configuration.setServerURL("HTTPS://tsa.example:8443/TSAServer.aspx");
    EXPECT_EQ(configuration.ServerURL(), "HTTPS://tsa.example:8443/TSAServer.aspx");
}

} // namespace
