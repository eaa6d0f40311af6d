/*
 * Runs the signing program end to end in mode 0 and checks its exit status, its standard output
 * and the file it writes. The Mode0 fixture gives each test a temporary work folder holding a
 * two-page source PDF and a settings file that names the token's PKCS#11 module and one time-stamp
 * server shared by the suite. Its run() passes the positional arguments, and
 * expectValidSignedFile() reads the result back through pdfsig, qpdf, openssl and the helpers
 * above it. Tests that need another source, module or settings overwrite those files before
 * calling run(). Mode0Failures repeats one failing run over a table of cases.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/expected_messages.h"
#include "tests/support/pdf_inspection.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/rijndael_reference.h"
#include "tests/support/signature_checks.h"
#include "tests/support/test_pdf_builder.h"
#include "tests/support/test_support.h"
#include "tests/support/test_token.h"
#include "tests/support/tsa_server.h"

using namespace testsupport;

// Probative signatures (mode 0) through the program, with the SoftHSM2 test token and the
// local time-stamp server; pdfsig, qpdf and openssl judge what was written.

namespace {

using expected::certificateFound;
using expected::error0099Start;
using expected::warning0002;
const std::string& header = expected::certificationHeader;
const std::string& progress = expected::certifying;
const std::string& signingTime = expected::probativeSigningTimeStart;
const std::string& listHeader = expected::certificateListHeader;
// Used as a thumbprint that no certificate on the test token has, so the program must fall back to
// warning 0002 and its list.
const std::string unknownThumbprint = "00112233445566778899AABBCCDDEEFF00112233";
const std::string text = "BT /F1 12 Tf 72 700 Td (Contrat) Tj ET\n";
// Dividing each coordinate of the zone in dots by 300 and multiplying by 72 gives this box; for
// example, 900 dots times 72 over 300 gives 216 points, and 530 dots gives 127.2 points wide.
const std::string greyBox = "0.85 g 216 48 127.2 93.6 re f\n";  // the zone: page 2, 900 200 530 390

bool endsWith(const std::string& text, const std::string& end)
{
    // The size check comes first because compare() with a start position past the end would throw,
    // and text.size() - end.size() would wrap around as an unsigned value.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string firstMatch(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    // The pattern needs a capture group, and only group 1 of the first match is returned. When
    // nothing matches the result is empty, so callers that append " 0" then pass objectText a
    // reference with no object number.
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// --- Reading the signed file back -------------------------------------------------------

std::string trailerEntry(const std::string& pdf, const std::string& key)
{
    // Gives the indirect reference as "N 0", the form objectText() takes. The generation number is
    // always taken to be 0.
    return firstMatch(objectText(pdf, "trailer"), "/" + key + " (\\d+) 0 R") + " 0";
}

// Where the program put its signature field, read from the first field of the AcroForm.
struct SignatureWidget {
    std::string rectangle;  // "216 48 344 142"
    std::string page;       // "7 0"
};

// Follows the trailer's /Root to the catalog, then /AcroForm, then the first reference in /Fields.
// The patterns expect the spacing the program writes, such as "[ 12 0 R", so other writers'
// layouts may not match.
SignatureWidget signatureWidget(const std::string& pdf)
{
    const std::string catalog = objectText(pdf, trailerEntry(pdf, "Root"));
    const std::string form = objectText(pdf, firstMatch(catalog, "/AcroForm (\\d+) 0 R") + " 0");
    const std::string field = objectText(pdf, firstMatch(form, "/Fields \\[ (\\d+) 0 R") + " 0");
    return {firstMatch(field, "/Rect \\[ ([^\\]]*) \\]"), firstMatch(field, "/P (\\d+) 0 R") + " 0"};
}

// "D:20240102030405Z" or "D:20240102030405+01'00'" as XMP writes it.
std::string xmpDate(const std::string& pdfDate)
{
    std::smatch m;
    // Needs all six date fields. The time-zone part is optional and is either Z or a sign with
    // hours and minutes between apostrophes, so a date such as the second one above turns its
    // +01'00' into +01:00.
    if (!std::regex_match(pdfDate, m, std::regex(R"(D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(Z|([+-])(\d\d)'(\d\d)')?)"))) {
        // Any other form returns a marker text so that the EXPECT_EQ comparing it with the XMP
        // date fails and shows the raw Info date.
        return "<not a full PDF date: " + pdfDate + ">";
    }
    std::string xmp = m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "T" + m[4].str() + ":" + m[5].str() + ":" +
                      m[6].str();
    if (m[7] == "Z") xmp += "Z";
    if (m[8].matched) xmp += m[8].str() + m[9].str() + ":" + m[10].str();
    return xmp;
}

// PDF/A-2B identification: the XMP with its dates in step with Info, and an RGB output intent.
void expectPdfAIdentification(const std::string& pdf)
{
    const std::string catalog = objectText(pdf, trailerEntry(pdf, "Root"));
    const std::string metadata = firstMatch(catalog, "/Metadata (\\d+) 0 R") + " 0";
    // The metadata stream is read below as raw bytes and searched as text, so it must have no
    // /Filter.
    EXPECT_EQ(objectText(pdf, metadata).find("/Filter"), std::string::npos);
    const std::string xmp = rawStreamData(pdf, metadata);
    EXPECT_NE(xmp.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos) << xmp;
    EXPECT_NE(xmp.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos) << xmp;
    const std::string info = objectText(pdf, trailerEntry(pdf, "Info"));
    // The XMP ModifyDate and CreateDate must equal the Info dictionary's /ModDate and
    // /CreationDate once converted by xmpDate().
    EXPECT_EQ(firstMatch(xmp, "<xmp:ModifyDate>([^<]*)<"), xmpDate(firstMatch(info, "/ModDate \\(([^)]*)\\)")));
    EXPECT_EQ(firstMatch(xmp, "<xmp:CreateDate>([^<]*)<"), xmpDate(firstMatch(info, "/CreationDate \\(([^)]*)\\)")));

    // The pattern closes the array right after one reference, so a catalog with several output
    // intents fails here.
    const std::string intent = objectText(pdf, firstMatch(catalog, "/OutputIntents \\[ (\\d+) 0 R \\]") + " 0");
    EXPECT_NE(intent.find("/S /GTS_PDFA1"), std::string::npos) << intent;
    const std::string profile = firstMatch(intent, "/DestOutputProfile (\\d+) 0 R") + " 0";
    EXPECT_NE(objectText(pdf, profile).find("/N 3"), std::string::npos);
    // qpdf's --show-object takes only the object number, so the " 0" generation is cut at the
    // space. --filtered-stream-data prints the decoded profile bytes.
    const RunResult icc = runProgram("qpdf", {"--show-object=" + profile.substr(0, profile.find(' ')),
                                              "--filtered-stream-data", pdf});
    // The ICC header is 128 bytes. The signature "acsp" stands at offset 36 and the data colour
    // space at offset 16.
    ASSERT_GT(icc.out.size(), 128u);
    EXPECT_EQ(icc.out.substr(36, 4), "acsp") << "an ICC profile";
    EXPECT_EQ(icc.out.substr(16, 4), "RGB ");
}

// The signature's CMS as pdfsig dumps it, and in it the signature value and the time-stamp
// token (the DER that follows the id-smime-aa-timeStampToken attribute's SET).
struct DumpedSignature {
    // The raw bytes of the SignerInfo's signature, without the OCTET STRING's tag and length.
    std::string signatureValue;
    // The whole DER element, tag and length included, as openssl ts -verify -token_in reads it. It
    // stays empty when the CMS has no time-stamp attribute.
    std::string timeStampToken;
};

// Works on a copy in the scratch folder so that pdfsig's .sig0 dump lands there and not beside the
// signed file. openssl asn1parse then gives, for each element, its offset, depth, header length
// and content length, and those locate the two values inside the dumped bytes.
DumpedSignature dumpSignature(const std::string& pdf, const TempFolder& scratch)
{
    const std::string copy = scratch.file("dumped.pdf");
    copyFile(pdf, copy);
    RunOptions inScratch;
    inScratch.workingDirectory = scratch.path();
    runProgram("pdfsig", {"-dump", copy}, inScratch);
    const std::string cms = readFile(copy + ".sig0");
    const RunResult parsed = runProgram("openssl", {"asn1parse", "-inform", "DER", "-in", copy + ".sig0"});
    struct Line {
        size_t offset, depth, header, length;
        std::string text;
    };
    std::vector<Line> lines;
    // Matches asn1parse lines of the form "offset:d=depth hl=header l=length rest". Lines without
    // that shape are skipped.
    const std::regex shape(R"(^\s*(\d+):d=\s*(\d+)\s+hl=\s*(\d+)\s+l=\s*(\d+)\s+(.*)$)");
    std::istringstream in(parsed.out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, shape)) {
            lines.push_back({std::stoul(m[1].str()), std::stoul(m[2].str()), std::stoul(m[3].str()),
                             std::stoul(m[4].str()), m[5].str()});
        }
    }
    // ContentInfo, [0], SignedData, signerInfos, SignerInfo: the SignerInfo's own fields stand
    // at depth 5, and its signature is the one OCTET STRING among them.
    DumpedSignature dumped;
    for (size_t i = 0; i < lines.size(); ++i) {
        // When several OCTET STRINGs stand at depth 5, the last one wins, since the loop keeps
        // overwriting.
        if (lines[i].depth == 5 && lines[i].text.find("prim: OCTET STRING") != std::string::npos) {
            // Starts after the header so that only the signature's content bytes are kept.
            dumped.signatureValue = cms.substr(lines[i].offset + lines[i].header, lines[i].length);
        }
        // After the attribute's OID, line i+1 is the SET and line i+2 the token's SEQUENCE. The
        // bound check keeps a truncated dump from reading past the list.
        if (lines[i].text.find(":id-smime-aa-timeStampToken") != std::string::npos && i + 2 < lines.size()) {
            const Line& token = lines[i + 2];
            dumped.timeStampToken = cms.substr(token.offset, token.header + token.length);
        }
    }
    return dumped;
}

// --- The runs ---------------------------------------------------------------------------

class Mode0 : public ::testing::Test {
protected:
    // One server serves every test of the suite, including the Mode0Failures cases that inherit
    // this fixture. The constructor reads tsa, so it must run after this.
    static void SetUpTestSuite() { tsa = new TsaServer(); }
    static void TearDownTestSuite()
    {
        delete tsa;
        tsa = nullptr;
    }
    static TsaServer* tsa;

    // Every test starts from a first page of text and a second page that also carries the grey
    // zone, with a time-stamp URL in the settings. Tests that need something else rewrite these
    // files before calling run().
    Mode0() : token(testToken())
    {
        writeSource({text, text + greyBox});
        writeSettings("TimeStampServerUrl = " + tsa->url() + "\n");
    }

    void writeSource(const std::vector<std::string>& pages)
    {
        TestPdfBuilder pdf;
        for (const auto& content : pages) pdf.addPage(content);
        pdf.write(source());
    }
    void writeSettings(const std::string& lines)
    {
        // Every settings file written here names the token's module. The tests that need no module
        // or another module call writeTestSettings directly.
        writeTestSettings(work.file("tessalograph.ini"), "Pkcs11Module = " + token.softhsmModule + "\n" + lines);
    }
    std::string source() const { return work.file("source.pdf"); }
    std::string destination() const { return work.file("signed.pdf"); }

    // Positional arguments: mode, source, destination, thumbprint, thumbprint key, PIN, a fixed
    // -1, time stamping (1 asks for one), reason and location. A thumbprint key of -1 passes the
    // thumbprint as is, while the encrypted test passes the key number it encrypted with.
    RunResult run(const std::string& thumbprint, const std::string& timeStamping, const std::string& stdinText = "",
                  const std::string& program = programPath(), const std::string& pin = "1234",
                  const std::string& thumbprintKey = "-1")
    {
        RunOptions options;
        // The program finds its settings through this variable. extraEnv is appended after it, to
        // inject PKCS#11 faults.
        options.env = {{"TESSALOGRAPH_CONFIG", work.file("tessalograph.ini")}};
        options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
        options.stdinText = stdinText;
        return runProgram(program, {"0", source(), destination(), thumbprint, thumbprintKey, pin, "-1", timeStamping,
                                    reason, location},
                          options);
    }

    // pdfsig and qpdf accept the file; the token, when one is expected, verifies with openssl
    // against the test TSA's root, over the signature value.
    void expectValidSignedFile(bool timeStamped, const std::string& signerName)
    {
        // An ASSERT here only leaves this helper; the calling test carries on with its own checks.
        ASSERT_TRUE(fileExists(destination()));
        EXPECT_EQ(signatureProblems(destination(), token.nssDatabase), "");
        EXPECT_NE(pdfsigReport(destination(), token.nssDatabase).out.find("Common Name: " + signerName + "\n"),
                  std::string::npos);
        EXPECT_EQ(qpdfProblems(destination()), "");
        expectPdfAIdentification(destination());

        TempFolder scratch;
        const DumpedSignature dumped = dumpSignature(destination(), scratch);
        ASSERT_FALSE(dumped.signatureValue.empty());
        // Without a time stamp, the CMS must not hold a token either.
        if (!timeStamped) {
            EXPECT_TRUE(dumped.timeStampToken.empty()) << "no time stamp was asked for";
            return;
        }
        ASSERT_FALSE(dumped.timeStampToken.empty());
        writeFile(scratch.file("token.der"), dumped.timeStampToken);
        writeFile(scratch.file("signature.bin"), dumped.signatureValue);
        // The token's message imprint must match a hash of the signature value, which is passed as
        // -data. The CA file is the test server's root.
        const RunResult verified = runProgram("openssl", {"ts", "-verify", "-token_in", "-in", scratch.file("token.der"),
                                                          "-data", scratch.file("signature.bin"), "-CAfile",
                                                          tsa->caCertificate()});
        EXPECT_NE(verified.out.find("Verification: OK"), std::string::npos) << verified.out << verified.err;
    }

    void expectWorkFilesRemoved()
    {
        // Files by these names must not remain in the work folder once a run has finished.
        EXPECT_FALSE(fileExists(work.file("inter.pdf")));
        EXPECT_FALSE(fileExists(work.file("clean.pdf")));
    }

    // A reference to the object testToken() returns, so it is not copied per test.
    const TestToken& token;
    TempFolder work;
    std::string reason = "motif";
    std::string location = "lieu";
    // Pairs added to the program's environment on each run(). They are empty unless a test sets
    // them.
    std::vector<std::pair<std::string, std::string>> extraEnv;
};
TsaServer* Mode0::tsa = nullptr;

TEST_F(Mode0, ThumbprintFoundSignsInTheZoneWithATimeStamp)
{
    // The output must hold the header, the found certificate, the progress line and the
    // signing-time start back to back, in that order.
    const RunResult result = run(token.rsaThumbprint, "1");
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_NE(
        result.out.find(header + certificateFound(token.rsaThumbprint, "Test Signer RSA") + progress + signingTime),
        std::string::npos)
        << result.out;
    EXPECT_TRUE(endsWith(result.out, expected::signedWithCertificateEnd)) << result.out;
    expectValidSignedFile(true, "Test Signer RSA");
    expectWorkFilesRemoved();

    // The zone of 530 x 390 dots at 900, 200 on page 2: 128 x 94 points at 216, 48.
    const SignatureWidget widget = signatureWidget(destination());
    // The fill ends at 343.2 and 141.6 points, and the widget is expected to reach 344 and 142.
    EXPECT_EQ(widget.rectangle, "216 48 344 142");
    const std::vector<PageOutline> pages = readPageOutlines(destination());
    ASSERT_EQ(pages.size(), 2u);
    // The widget's /P must point at the second page, where the grey box was drawn.
    EXPECT_EQ(widget.page, pages[1].object);
}

TEST_F(Mode0, EncryptedThumbprintWithoutZoneSignsOnPageOneWithoutTimeStamp)
{
    // Neither page has the grey box, so the zone search finds nothing.
    writeSource({text, text});
    // Encrypted with key number 6, which run() passes on as the thumbprint key so that the program
    // can decrypt it.
    const std::string encrypted = encryptCredential(token.ecdsaThumbprint, testKey(6), testCipherIV());
    const RunResult result = run(encrypted, "0", "", programPath(), "1234", "6");
    // 255 is the status of a run that signed but warned, here with warning 0001 of the zone
    // search.
    EXPECT_EQ(result.exitStatus, 255) << "warning 0001 of the zone search\n" << result.out;
    EXPECT_NE(result.out.find(header + certificateFound(token.ecdsaThumbprint, "Test Signer ECDSA") + progress),
              std::string::npos)
        << result.out;
    expectValidSignedFile(false, "Test Signer ECDSA");
    expectWorkFilesRemoved();

    const SignatureWidget widget = signatureWidget(destination());
    const std::vector<PageOutline> pages = readPageOutlines(destination());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(widget.page, pages[0].object);
    EXPECT_FALSE(widget.rectangle.empty());
}

// The values of a string entry of the signed file, as qpdf decodes them ("u:" for text strings).
std::vector<std::string> jsonStrings(const std::string& pdf, const std::string& key)
{
    // Every occurrence of the key anywhere in qpdf's JSON is collected, so the tests below also
    // prove that there is exactly one.
    const std::string json = runProgram("qpdf", {"--json", pdf}).out;
    std::vector<std::string> values;
    const std::regex entry("\"/" + key + "\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it) {
        values.push_back((*it)[1].str());
    }
    return values;
}

// Text arguments that are not UTF-8 (a Latin-1 "é" from a Windows caller) are read as
// Windows-1252: the report shows them as they are signed, and the signature holds that text.
TEST_F(Mode0, TextArgumentsThatAreNotUtf8AreReadAsWindows1252)
{
    // Bytes that are not valid UTF-8: 0xE9, 0x80 and a lone 0xC3 can only be read as single
    // Windows-1252 characters.
    reason = "Approuv\xE9 \x80 \xC3";
    location = "Saint-\xC9tienne \x92\xFF";
    const RunResult result = run(token.rsaThumbprint, "0");
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    // The same text in UTF-8: 0x80 becomes the euro sign (E2 82 AC) and the lone 0xC3 becomes Ã
    // (C3 83).
    const std::string reasonShown = "Approuv\xC3\xA9 \xE2\x82\xAC \xC3\x83";
    // 0x92 becomes the right single quotation mark (E2 80 99) and 0xFF becomes ÿ (C3 BF).
    const std::string locationShown = "Saint-\xC3\x89tienne \xE2\x80\x99\xC3\xBF";
    EXPECT_NE(result.out.find(" : " + reasonShown + "\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" : " + locationShown + "\n"), std::string::npos) << result.out;
    expectValidSignedFile(false, "Test Signer RSA");
    EXPECT_EQ(jsonStrings(destination(), "Reason"), std::vector<std::string>{"u:" + reasonShown});
    EXPECT_EQ(jsonStrings(destination(), "Location"), std::vector<std::string>{"u:" + locationShown});
}

// A source signed elsewhere: pdfsig, through an NSS database that holds the token's module.
void signWithPdfsig(const TestToken& token, const std::string& source, const std::string& result)
{
    TempFolder nss;
    // Creates an empty NSS database, then registers the SoftHSM module in it. The echoed line is
    // fed to modutil's standard input.
    const RunResult made = runShell("certutil -N -d sql:'" + nss.path() + "' --empty-password && echo | modutil -force "
                                    "-add softhsm -libfile '" + token.softhsmModule + "' -dbdir sql:'" + nss.path() + "'");
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    // pdfsig may crash while NSS unloads the module, after the file is written: the file is judged.
    runProgram("pdfsig", {"-nssdir", "sql:" + nss.path(), "-nss-pwd", token.pin, "-nick", "tessalograph-test:rsa",
                          "-add-signature", source, result});
    // The source used below must carry a valid signature, whatever pdfsig's exit status was.
    ASSERT_EQ(signatureProblems(result, token.nssDatabase), "");
}

// Both modes write the whole file anew, which breaks an earlier signature's byte range: a
// source already signed, by the program or by another signer, ends the run with error 0099
// and its reason before anything is written, and the source keeps its valid signature.
TEST_F(Mode0, AlreadySignedSourcesAreRefusedInBothModes)
{
    // A first mode 0 run gives a source that the program itself signed.
    ASSERT_EQ(run(token.rsaThumbprint, "0").exitStatus, 0);
    const std::string signedByUs = work.file("signed-by-us.pdf");
    copyFile(destination(), signedByUs);
    const std::string signedByPdfsig = work.file("signed-by-pdfsig.pdf");
    signWithPdfsig(token, source(), signedByPdfsig);

    RunOptions options;
    options.env = {{"TESSALOGRAPH_CONFIG", work.file("tessalograph.ini")}};
    // Two signed sources times two modes make four runs, and each run uses the same arguments
    // apart from the mode.
    for (const std::string& signedSource : {signedByUs, signedByPdfsig}) {
        for (const char* mode : {"0", "1"}) {
            const std::string again = work.file("again.pdf");
            const RunResult result = runProgram(
                programPath(), {mode, signedSource, again, token.rsaThumbprint, "-1", "1234", "-1", "0", "motif", "lieu"},
                options);
            EXPECT_EQ(result.exitStatus, 99) << signedSource << " mode " << mode << "\n" << result.out;
            EXPECT_NE(result.out.find(expected::error0099(expected::alreadySignedStart("une signature electronique"))),
                      std::string::npos)
                << result.out;
            EXPECT_FALSE(fileExists(again));
            EXPECT_FALSE(fileExists(work.file("inter.pdf")));
            // The refused source must still verify, so the run must not have touched it.
            EXPECT_EQ(signatureProblems(signedSource, token.nssDatabase), "");
        }
    }
}

// A signature field that nobody has signed yet is no signature: the source signs as usual.
TEST_F(Mode0, AnEmptySignatureFieldStillSigns)
{
    const std::string content = text + greyBox;
    // A one-page source whose AcroForm holds a /Sig widget with no /V value, drawn over the same
    // text and grey box.
    writeFile(source(),
              pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R /Annots [4 0 R] "
                              "/Resources << /Font << /F1 6 0 R >> >> >>",
                              "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /Rect [400 700 500 750] "
                              "/P 3 0 R /F 4 >>",
                              "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                             1));
    const RunResult result = run(token.rsaThumbprint, "0");
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(signatureProblems(destination(), token.nssDatabase), "");
    EXPECT_EQ(qpdfProblems(destination()), "");
}

// A token that another run keeps busy for a moment is read again and its certificate found; a
// token that cannot be read ends the run with error 0099, without warning 0002 and its list.
TEST_F(Mode0, BusyTokenIsReadAgainAndUnreadableTokenIsAnError)
{
    // Replaces the token's module with the fixture module, whose behaviour is set through
    // TESSALOGRAPH_PKCS11_FAULT.
    writeTestSettings(work.file("tessalograph.ini"),
                      "Pkcs11Module = " + std::string(TESSALOGRAPH_FIXTURE_LIBRARY_FOLDER) + "faulty_pkcs11.so\n");
    extraEnv = {{"TESSALOGRAPH_PKCS11_FAULT", "busy:2"}};
    const RunResult busy = run(token.rsaThumbprint, "0");
    EXPECT_EQ(busy.exitStatus, 0) << busy.out;
    EXPECT_NE(busy.out.find(header + certificateFound(token.rsaThumbprint, "Test Signer RSA")), std::string::npos)
        << busy.out;
    EXPECT_EQ(signatureProblems(destination(), token.nssDatabase), "");

    extraEnv = {{"TESSALOGRAPH_PKCS11_FAULT", "unreadable"}};
    // A choice is waiting on standard input, so a run that fell back to the certificate list would
    // not stop for want of input. The assertion below shows that it never reaches the list.
    const RunResult unreadable = run(token.rsaThumbprint, "0", "1\n");
    EXPECT_EQ(unreadable.exitStatus, 99) << unreadable.out;
    EXPECT_EQ(unreadable.out.find("WARNING 0002"), std::string::npos) << unreadable.out;
    const std::string reason = expected::tokenUnreadable("tessalograph-test", "CKR 0x00000030");
    EXPECT_TRUE(endsWith(unreadable.out, header + expected::error0099(reason))) << unreadable.out;
}

// Not in the store: warning 0002, then the list on standard output and the choice read from
// standard input. The end of the input is no choice: error 0099.
TEST_F(Mode0, UnknownThumbprintWarns0002ThenSignsWithTheCertificateChosen)
{
    // No standard input is given, so the choice read at the prompt meets end of input.
    const RunResult noChoice = run(unknownThumbprint, "1");
    EXPECT_EQ(noChoice.exitStatus, 99);
    const size_t warned = noChoice.out.find(header + warning0002(unknownThumbprint) + listHeader);
    EXPECT_NE(warned, std::string::npos) << noChoice.out;
    EXPECT_EQ(noChoice.out.find("certificat trouve en magasin"), std::string::npos);
    // rfind takes the last error line. Text must follow the start of the message, with no line
    // break after it.
    const size_t failed = noChoice.out.rfind(error0099Start);
    ASSERT_NE(failed, std::string::npos) << noChoice.out;
    EXPECT_GT(noChoice.out.size(), failed + error0099Start.size()) << "the engine's own message follows";
    EXPECT_EQ(noChoice.out.find('\n', failed + error0099Start.size()), std::string::npos) << "no line end after it";
    EXPECT_FALSE(fileExists(destination()));

    // The number the list gives the RSA signer.
    const std::string number = firstMatch(noChoice.out, "\\n  (\\d+)\\. [^\\n]*\\n[^\\n]*\\n[^\\n]*\\n\\s*empreinte : " +
                                                            token.rsaThumbprint);
    ASSERT_FALSE(number.empty()) << noChoice.out;

    // The same unknown thumbprint, now answered with the RSA signer's number.
    const RunResult chosen = run(unknownThumbprint, "1", number + "\n");
    // 254 is the status expected when the run signs with a certificate chosen from the list.
    EXPECT_EQ(chosen.exitStatus, 254) << chosen.out;
    EXPECT_NE(chosen.out.find(header + warning0002(unknownThumbprint) + listHeader), std::string::npos) << chosen.out;
    EXPECT_NE(chosen.out.find(progress + signingTime), std::string::npos) << chosen.out;
    // The input is not echoed, so the program itself must end the prompt's line.
    EXPECT_NE(chosen.out.find("abandonner) : \n"), std::string::npos) << "the prompt's line ends:\n" << chosen.out;
    expectValidSignedFile(true, "Test Signer RSA");
    expectWorkFilesRemoved();
}

// A real installation names no module: p11-kit's proxy reaches every module the system
// registers (Debian's softhsm2 and opensc packages register theirs), as a smart card is reached.
TEST_F(Mode0, WithoutAModuleSettingSignsThroughTheModulesTheSystemRegisters)
{
    // Both p11-kit registration files must exist, or the run below has no module to reach.
    for (const char* registered : {"softhsm2.module", "opensc-pkcs11.module"}) {
        ASSERT_TRUE(fileExists(std::string("/usr/share/p11-kit/modules/") + registered))
            << registered << ": scripts/install-packages.sh installs softhsm2 and opensc";
    }
    // The settings name no Pkcs11Module, only the time-stamp server.
    writeTestSettings(work.file("tessalograph.ini"), "TimeStampServerUrl = " + tsa->url() + "\n");
    const RunResult result = run(token.rsaThumbprint, "1");
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_NE(result.out.find(certificateFound(token.rsaThumbprint, "Test Signer RSA")), std::string::npos)
        << result.out;
    expectValidSignedFile(true, "Test Signer RSA");
}

TEST_F(Mode0, QuietBuildPrintsNothingOfItsOwnAndFailsWithoutAMessage)
{
    const RunResult signedQuietly = run(token.rsaThumbprint, "1", "", quietProgramPath());
    EXPECT_EQ(signedQuietly.exitStatus, 0) << signedQuietly.out;
    // The output must begin with the zone-search time line.
    EXPECT_EQ(signedQuietly.out.rfind(expected::zoneSearchTimeStart, 0), 0u) << signedQuietly.out;
    // The first line break must fall two characters before the end, which leaves the time line as
    // the only full line.
    EXPECT_EQ(signedQuietly.out.find('\n'), signedQuietly.out.size() - 2) << "the time line alone:\n" << signedQuietly.out;
    expectValidSignedFile(true, "Test Signer RSA");

    // A wrong PIN must fail with status 99 while printing no ERREUR text.
    const RunResult wrongPin = run(token.rsaThumbprint, "1", "", quietProgramPath(), "4321");
    EXPECT_EQ(wrongPin.exitStatus, 99);
    EXPECT_EQ(wrongPin.out.find("ERREUR"), std::string::npos) << wrongPin.out;
    EXPECT_EQ(wrongPin.out.find('\n'), wrongPin.out.size() - 2) << "the time line alone:\n" << wrongPin.out;
    EXPECT_FALSE(fileExists(destination()));
}

// Every other failure of the step ends with error 0099 and its own text, and no destination.
struct FailureCase {
    const char* name;
    // "default" keeps the constructor's settings. An empty string writes the module line alone, so
    // no time-stamp URL is set.
    std::string settings;        // "TSA/<path>" for a path of the test server, else the lines themselves
    std::string pin;
    // When true, the run uses a copy of the program whose mutool is a stub that exits 0 and writes
    // no file.
    bool cleaningWritesNothing;
};

// gtest prints the case by its name instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Mode0Failures : public Mode0, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Mode0Failures, EndWithError0099AndWriteNothing)
{
    const FailureCase& c = GetParam();
    // A prefix test: substr(3) keeps the slash, so "TSA/reject" asks the test server for its
    // "/reject" path.
    if (c.settings.rfind("TSA", 0) == 0) {
        writeSettings("TimeStampServerUrl = " + tsa->url(c.settings.substr(3)) + "\n");
    } else if (c.settings != "default") {
        writeSettings(c.settings);
    }
    std::string program = programPath();
    ProgramFolderCopy copy(false, {"mutool"});
    if (c.cleaningWritesNothing) {
        writeFile(copy.folder.file("mutool"), "#!/bin/sh\nexit 0\n");
        runShell("chmod +x '" + copy.folder.file("mutool") + "'");
        // Only this case runs from the copied folder, where the stub mutool stands beside the
        // program.
        program = copy.program();
    }
    const RunResult result = run(token.rsaThumbprint, "1", "", program, c.pin);
    EXPECT_EQ(result.exitStatus, 99) << result.out;
    const size_t failed = result.out.rfind(error0099Start);
    ASSERT_NE(failed, std::string::npos) << result.out;
    // Everything after the last error start is the engine's message. It must be one line, without
    // the wrong PIN and without the server address from the settings.
    const std::string message = result.out.substr(failed + error0099Start.size());
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(message.find("4321"), std::string::npos) << "never the PIN: " << message;
    EXPECT_EQ(message.find("127.0.0.1"), std::string::npos) << "never a setting: " << message;
    EXPECT_FALSE(fileExists(destination()));
    // The run must last at least testPauseMs(), because the verbose build pauses after it prints
    // the message.
    EXPECT_GE(result.elapsedMs, testPauseMs()) << "the verbose build pauses after the message";
}

// Six cases, one per failing step. Each case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mode0Failures,
    ::testing::Values(FailureCase{"wrongPin", "default", "4321", false},
                      FailureCase{"cleaningToolWroteNothing", "default", "1234", true},
                      FailureCase{"timeStampRefused", "TSA/reject", "1234", false},
                      FailureCase{"timeStampHttpError", "TSA/error", "1234", false},
                      FailureCase{"timeStampUrlAbsent", "", "1234", false},
                      FailureCase{"timeStampServerDown",
                                  "TimeStampServerUrl = http://127.0.0.1:" + std::to_string(unusedLocalPort()) +
                                      "/TSAServer.aspx\n",
                                  "1234", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
