/*
 * Checks that scribox::addPdfAIdentification, applied to a loaded PDF and saved as an incremental
 * update, leaves the XMP metadata stream, the output intent and the Info dictionary agreeing with
 * each other. Each test builds a source PDF, either with PoDoFo or from raw object text, and
 * passes it through identifyIncrementally. It then reopens the result through WrittenPdf, which
 * parses the file without PdfMemDocument so no date is restamped. The XMP packet is pulled out
 * with streamBytes and queried by XPath through Xmp, the ICC profile is inspected with lcms2, and
 * qpdf acts as an outside judge of structure and Info strings. The parameterised suite feeds full,
 * partial and malformed creation dates to show which are normalised and which are replaced.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <podofo/podofo.h>
#include <regex>

#include "scribox/pdfa_identification.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/signature_checks.h"
#include "tests/support/test_support.h"

using namespace testsupport;
using namespace PoDoFo;

namespace {

// The title mixes non-ASCII UTF-8 with &, <, > and double quotes, so the XMP writer must escape it
// and both copies must still read back unchanged. The literal is split after each hex escape
// because a following hex digit would otherwise be swallowed: "\xB012" would be read as one
// escape, and so would "\xA9e".
const char* const title = "Acte n\xC2\xB0" "12 & <copie> \"certifi\xC3\xA9" "e\"";

// A one-page PDF with a Unicode title and the given creation date (none when empty).
void writeSource(const std::string& path, const std::string& creationDate)
{
    PdfMemDocument document;
    document.CreatePage(PdfPage::CreateStandardPageSize(ePdfPageSize_A4));
    // The pdf_utf8 constructor makes PoDoFo take the bytes as UTF-8 text rather than as
    // single-byte characters.
    document.GetInfo()->SetTitle(PdfString(reinterpret_cast<const pdf_utf8*>(title)));
    document.GetInfo()->SetAuthor(PdfString("Etude Martin"));
    PdfDictionary& info = document.GetInfo()->GetObject()->GetDictionary();
    // An empty date removes the key, so the absent case reaches the engine with no CreationDate at
    // all. Any other text is stored as given without being parsed, which is how dates such as
    // "hier" or "D:2024" get into the file.
    if (creationDate.empty()) {
        info.RemoveKey(PdfName("CreationDate"));
    } else {
        info.AddKey(PdfName("CreationDate"), PdfString(creationDate));
    }
    document.Write(path.c_str());
}

// The source identified and written as an incremental update, as the engine does before it signs.
// The signer may set the modification date first.
void identifyIncrementally(const std::string& source, const std::string& result, const std::string& modified = "")
{
    PdfMemDocument document;
    // Loading for update keeps the source revision, so WriteUpdate can append only the changed
    // objects after the original bytes.
    document.Load(source.c_str(), true);
    if (!modified.empty()) {
        // This is set before identification, so the engine has to read the ModDate the signer
        // chose rather than make up its own.
        document.GetInfo()->GetObject()->GetDictionary().AddKey(PdfName("ModDate"), PdfString(modified));
    }
    scribox::addPdfAIdentification(document);
    document.WriteUpdate(result.c_str());
}

// A written file as it stands on disk (PdfMemDocument would stamp its own ModDate on load).
struct WrittenPdf {
    // This is declared before parser because members are built in declaration order, and the
    // parser's initialiser hands this vector to it to fill.
    PdfVecObjects objects;
    PdfParser parser;
    explicit WrittenPdf(const std::string& path) : parser(owningAll(objects), path.c_str(), false) {}
    // Auto-delete makes the vector destroy the objects the parser puts in it. Because this runs
    // inside the parser's initialiser, it takes effect before any object is added.
    static PdfVecObjects* owningAll(PdfVecObjects& vector)
    {
        vector.SetAutoDelete(true);
        return &vector;
    }
    const PdfObject& trailer() const { return *parser.GetTrailer(); }
    // GetIndirectKey follows the trailer's reference to the object itself, so callers get the
    // dictionary and not a reference.
    const PdfObject& catalog() const { return *trailer().GetIndirectKey(PdfName("Root")); }
    const PdfObject& info() const { return *trailer().GetIndirectKey(PdfName("Info")); }
    // Array entries are not resolved by GetIndirectKey, so a reference is looked up in the parsed
    // objects. A direct object is returned as it is.
    const PdfObject* object(const PdfObject& reference) const
    {
        return reference.IsReference() ? objects.GetObject(reference.GetReference()) : &reference;
    }
    std::string infoText(const char* key) const
    {
        const PdfObject* value = info().GetIndirectKey(PdfName(key));
        // An entry that is missing or is not a string reads as empty.
        return value != nullptr && value->IsString() ? value->GetString().GetStringUtf8() : std::string();
    }
};

// GetFilteredCopy decodes any stream filters into a buffer allocated by PoDoFo, and that buffer is
// released with podofo_free. The const_cast is needed only because GetStream is not const.
std::string streamBytes(const PdfObject& object)
{
    char* buffer = nullptr;
    pdf_long length = 0;
    const_cast<PdfObject&>(object).GetStream()->GetFilteredCopy(&buffer, &length);
    std::string bytes(buffer, static_cast<size_t>(length));
    podofo_free(buffer);
    return bytes;
}

// The text of the first node that an XPath expression selects in the XMP packet.
class Xmp {
public:
    // XML_PARSE_NONET stops libxml from fetching anything over the network while parsing. A packet
    // that does not parse leaves document_ null, which wellFormed reports.
    explicit Xmp(const std::string& packet)
        : document_(xmlReadMemory(packet.data(), static_cast<int>(packet.size()), "xmp.xml", nullptr, XML_PARSE_NONET))
    {
    }
    ~Xmp() { xmlFreeDoc(document_); }
    bool wellFormed() const { return document_ != nullptr; }
    // The prefixes registered here are the ones the tests' expressions use. A prefix bound to a
    // different URI would select nothing and yield "<absent>".
    std::string text(const std::string& expression) const
    {
        xmlXPathContextPtr context = xmlXPathNewContext(document_);
        const char* namespaces[][2] = {{"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                                       {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},
                                       {"dc", "http://purl.org/dc/elements/1.1/"},
                                       {"pdf", "http://ns.adobe.com/pdf/1.3/"},
                                       {"xmp", "http://ns.adobe.com/xap/1.0/"}};
        for (const auto& ns : namespaces) {
            xmlXPathRegisterNs(context, BAD_CAST ns[0], BAD_CAST ns[1]);
        }
        xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
        // "<absent>" rather than an empty string means a missing XMP node can never equal an Info
        // entry that infoText returned as empty.
        std::string result = "<absent>";
        if (found != nullptr && found->nodesetval != nullptr && found->nodesetval->nodeNr > 0) {
            // xmlNodeGetContent joins the text of the node and all its descendants, and the caller
            // must free the result with xmlFree.
            xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
            result = reinterpret_cast<const char*>(content);
            xmlFree(content);
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return result;
    }

private:
    xmlDocPtr document_;
};

// "D:20240102030405+01'00'" as XMP writes it: "2024-01-02T03:04:05+01:00".
std::string xmpFromPdfDate(const std::string& pdf)
{
    // Only full dates with all six time fields match. Anything shorter returns a marker that
    // cannot equal an XMP value, so the Info dates must already be normalised. Group 7 is the
    // whole optional zone, 8 its sign, and 9 and 10 its hours and minutes. For example,
    // "D:20240102030405-05'30'" becomes "2024-01-02T03:04:05-05:30", while "-05'30" without the
    // closing quote does not match.
    std::smatch m;
    if (!std::regex_match(pdf, m, std::regex(R"(D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(Z|([+-])(\d\d)'(\d\d)')?)"))) {
        return "<not a full PDF date: " + pdf + ">";
    }
    std::string xmp = m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "T" + m[4].str() + ":" + m[5].str() + ":" +
                      m[6].str();
    if (m[7] == "Z") xmp += "Z";
    // With no zone at all, neither suffix is added, and "D:20240115093000" becomes
    // "2024-01-15T09:30:00".
    if (m[8].matched) xmp += m[8].str() + m[9].str() + ":" + m[10].str();
    return xmp;
}

struct DateCase {
    const char* name;
    std::string sourceCreationDate;
    std::string expectedCreationDate;  // empty: replaced by the time of the update
};

// gtest prints parameters through this, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class PdfAIdentification : public ::testing::TestWithParam<DateCase> {};

TEST_P(PdfAIdentification, XmpOutputIntentAndInfoAgreeAfterAnIncrementalUpdate)
{
    TempFolder work;
    const std::string source = work.file("source.pdf");
    const std::string result = work.file("result.pdf");
    writeSource(source, GetParam().sourceCreationDate);
    identifyIncrementally(source, result);

    const std::string sourceBytes = readFile(source);
    // If the result starts with every byte of the source, the update was appended and the original
    // revision is untouched.
    EXPECT_EQ(readFile(result).compare(0, sourceBytes.size(), sourceBytes), 0) << "an incremental update";
    EXPECT_EQ(qpdfProblems(result), "");

    const WrittenPdf written(result);
    const std::string created = written.infoText("CreationDate");
    const std::string modified = written.infoText("ModDate");
    // When no normalised date is expected, the engine must supply one. The test can only require
    // it to equal ModDate, which holds the update time.
    if (GetParam().expectedCreationDate.empty()) {
        EXPECT_EQ(created, modified);
    } else {
        EXPECT_EQ(created, GetParam().expectedCreationDate);
    }

    // PoDoFo resolves the catalog's reference, so metadata points at the stream object itself.
    const PdfObject* metadata = written.catalog().GetIndirectKey(PdfName("Metadata"));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->GetDictionary().GetKey(PdfName("Filter")), nullptr) << "PDF/A wants it unfiltered";
    EXPECT_EQ(metadata->GetDictionary().GetKey(PdfName("Subtype"))->GetName().GetName(), "XML");
    const Xmp xmp(streamBytes(*metadata));
    ASSERT_TRUE(xmp.wellFormed());
    EXPECT_EQ(xmp.text("//pdfaid:part"), "2");
    EXPECT_EQ(xmp.text("//pdfaid:conformance"), "B");
    EXPECT_EQ(xmp.text("//dc:title/rdf:Alt/rdf:li[@xml:lang='x-default']"), title);
    EXPECT_EQ(written.infoText("Title"), title);
    EXPECT_EQ(xmp.text("//dc:creator/rdf:Seq/rdf:li"), "Etude Martin");
    EXPECT_EQ(xmp.text("//pdf:Producer"), written.infoText("Producer"));
    // The XMP dates are derived from the Info dates, so both sets must describe the same instants
    // in their two notations.
    EXPECT_EQ(xmp.text("//xmp:CreateDate"), xmpFromPdfDate(created));
    EXPECT_EQ(xmp.text("//xmp:ModifyDate"), xmpFromPdfDate(modified));
    EXPECT_EQ(xmp.text("//xmp:MetadataDate"), xmpFromPdfDate(modified));

    const PdfObject* intents = written.catalog().GetIndirectKey(PdfName("OutputIntents"));
    ASSERT_NE(intents, nullptr);
    // Exactly one intent is expected; a second destination profile would be a second intent.
    ASSERT_EQ(intents->GetArray().size(), 1u);
    const PdfObject* intent = written.object(intents->GetArray()[0]);
    EXPECT_EQ(intent->GetDictionary().GetKey(PdfName("S"))->GetName().GetName(), "GTS_PDFA1");
    const PdfObject* profile = intent->GetIndirectKey(PdfName("DestOutputProfile"));
    ASSERT_NE(profile, nullptr);
    // The profile dictionary's component count of 3 must match the RGB colour space that lcms2
    // reads from the profile bytes below.
    EXPECT_EQ(profile->GetDictionary().GetKeyAsLong(PdfName("N")), 3);
    const std::string iccBytes = streamBytes(*profile);
    cmsHPROFILE icc = cmsOpenProfileFromMem(iccBytes.data(), static_cast<cmsUInt32Number>(iccBytes.size()));
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(cmsGetColorSpace(icc), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(icc), cmsSigDisplayClass);
    EXPECT_LT(cmsGetProfileVersion(icc), 4.0);
    cmsCloseProfile(icc);

    // The trailer of the update must carry a file identifier of two strings.
    const PdfObject* id = written.trailer().GetDictionary().GetKey(PdfName("ID"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetArray().size(), 2u);
}

// Each case name becomes the test name through the lambda, so names must stay valid identifiers.
// The cases show the normalisation rules. "D:2024" fills month and day with 01 and the time with
// zeros, giving "D:20240101000000". A missing closing quote is added. A zero offset after Z, a
// stray apostrophe or a trailing blank collapses to "Z", and missing seconds become 00. Z followed
// by a non-zero offset, a non-date, month 13 or no date at all is replaced by the update time.
INSTANTIATE_TEST_SUITE_P(
    CreationDates, PdfAIdentification,
    ::testing::Values(DateCase{"withZone", "D:20240102030405+01'00'", "D:20240102030405+01'00'"},
                      DateCase{"utc", "D:20231231235959Z", "D:20231231235959Z"},
                      DateCase{"negativeZoneWithoutClosingQuote", "D:20240102030405-05'30", "D:20240102030405-05'30'"},
                      DateCase{"yearOnly", "D:2024", "D:20240101000000"},
                      DateCase{"withoutPrefix", "20240615", "D:20240615000000"},
                      DateCase{"utcWithZeroOffset", "D:20240115093000Z00'00'", "D:20240115093000Z"},
                      DateCase{"utcWithZeroOffsetWithoutClosingQuote", "D:20240115093000Z00'00", "D:20240115093000Z"},
                      DateCase{"utcWithApostrophe", "D:20240115093000Z'", "D:20240115093000Z"},
                      DateCase{"withoutSeconds", "D:202401150930+01'00'", "D:20240115093000+01'00'"},
                      DateCase{"withoutSecondsUtc", "D:202401150930Z", "D:20240115093000Z"},
                      DateCase{"blankAfter", "D:20240115093000Z ", "D:20240115093000Z"},
                      DateCase{"otherOffsetAfterZ", "D:20240115093000Z01'00'", ""},
                      DateCase{"notADate", "hier", ""},
                      DateCase{"impossibleMonth", "D:20241302", ""},
                      DateCase{"absent", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The signer's ModDate is kept as given and becomes the XMP ModifyDate, while CreateDate still
// comes from the source's own creation date.
TEST(PdfAIdentificationDates, TheXmpFollowsTheModificationDateTheSignerSet)
{
    TempFolder work;
    writeSource(work.file("source.pdf"), "D:20240102030405+01'00'");
    identifyIncrementally(work.file("source.pdf"), work.file("result.pdf"), "D:20250101120000Z");
    const WrittenPdf written(work.file("result.pdf"));
    EXPECT_EQ(written.infoText("ModDate"), "D:20250101120000Z");
    const Xmp xmp(streamBytes(*written.catalog().GetIndirectKey(PdfName("Metadata"))));
    EXPECT_EQ(xmp.text("//xmp:ModifyDate"), "2025-01-01T12:00:00Z");
    EXPECT_EQ(xmp.text("//xmp:CreateDate"), "2024-01-02T03:04:05+01:00");
}

// An Info entry of the file's last revision as qpdf decodes it (its "u:" text form), so that
// the PDF library is not its own judge; empty when absent.
std::string infoTextByQpdf(const std::string& pdf, const std::string& key)
{
    // Only entries that qpdf prints with the "u:" prefix match; any other entry yields an empty
    // string. The replacement drops each backslash escape's backslash, so the JSON text a\"b
    // becomes a"b.
    const std::string json = runProgram("qpdf", {"--json", pdf}).out;
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"/" + key + "\": \"u:((?:[^\"\\\\]|\\\\.)*)\""))) return "";
    return std::regex_replace(m[1].str(), std::regex("\\\\(.)"), "$1");
}

// Every Info entry with an XMP equivalent agrees with it, whatever the string's form: here
// UTF-16 hexadecimal strings as LibreOffice writes them, and a title outside Latin-1.
TEST(PdfAIdentificationInfo, Utf16InfoStringsHaveTheirXmpEquivalents)
{
    // Builds a hex string with a byte-order mark and four hex digits per UTF-16 unit, so u"Ab"
    // gives "<FEFF00410062>". A character outside the BMP, such as U+1F4C4, comes out of the u""
    // literal as two surrogate units and is written as eight digits.
    const auto utf16Hex = [](const std::u16string& text) {
        std::string hex = "<FEFF";
        char unit[8];
        for (char16_t c : text) {
            std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
            hex += unit;
        }
        return hex + ">";
    };
    std::string pdf = pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
         "<< /Title " + utf16Hex(u"Contrat \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u20AC \U0001F4C4") +
             " /Author " + utf16Hex(u"\u00C9tude Martin") + " /Subject " + utf16Hex(u"Objet") + " /Keywords " +
             utf16Hex(u"bail, \u00E9t\u00E9") + " /Creator " + utf16Hex(u"Writer") + " /Producer " +
             utf16Hex(u"LibreOffice 7.4") + " /CreationDate (D:20240115093000Z00'00') >>"},
        1);
    // This adds an Info entry to the trailer by rewriting its Root entry, 11 being the length of
    // "/Root 1 0 R". If that text were missing, find would return npos and replace would throw.
    pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Info 4 0 R");
    TempFolder work;
    writeFile(work.file("source.pdf"), pdf);
    identifyIncrementally(work.file("source.pdf"), work.file("result.pdf"));
    EXPECT_EQ(qpdfProblems(work.file("result.pdf")), "");

    const WrittenPdf written(work.file("result.pdf"));
    const Xmp xmp(streamBytes(*written.catalog().GetIndirectKey(PdfName("Metadata"))));
    ASSERT_TRUE(xmp.wellFormed());
    const std::string result = work.file("result.pdf");
    const std::pair<const char*, const char*> equivalents[] = {
        {"Title", "//dc:title/rdf:Alt/rdf:li[@xml:lang='x-default']"},
        {"Author", "//dc:creator/rdf:Seq/rdf:li"},
        {"Subject", "//dc:description/rdf:Alt/rdf:li[@xml:lang='x-default']"},
        {"Keywords", "//pdf:Keywords"},
        {"Creator", "//xmp:CreatorTool"},
        {"Producer", "//pdf:Producer"}};
    for (const auto& [key, path] : equivalents) {
        // This check makes sure qpdf decoded the entry at all, so the equality below cannot pass
        // because both sides are empty.
        EXPECT_NE(infoTextByQpdf(result, key), "") << key;
        EXPECT_EQ(xmp.text(path), infoTextByQpdf(result, key)) << key;
    }
    EXPECT_EQ(infoTextByQpdf(result, "Title"),
              "Contrat \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xE2\x82\xAC \xF0\x9F\x93\x84");
    // The raw "Z00'00'" form in the source comes back normalised to plain "Z", and the XMP date is
    // derived from that.
    EXPECT_EQ(infoTextByQpdf(result, "CreationDate"), "D:20240115093000Z");
    EXPECT_EQ(xmp.text("//xmp:CreateDate"), "2024-01-15T09:30:00Z");
}

// A document that already names its PDF/A output intent keeps it, alone: PDF/A allows one
// destination profile, and the document's colours may rely on its own.
TEST(PdfAIdentificationIntent, KeepsTheDocumentsOwnOutputIntent)
{
    TempFolder work;
    {
        PdfMemDocument document;
        document.CreatePage(PdfPage::CreateStandardPageSize(ePdfPageSize_A4));
        // Creating the object with a type name gives it a /Type of OutputIntent. Its S value is
        // the same one the engine writes, so the engine should treat it as an existing PDF/A
        // intent.
        PdfObject* intent = document.GetObjects().CreateObject("OutputIntent");
        intent->GetDictionary().AddKey(PdfName("S"), PdfName("GTS_PDFA1"));
        intent->GetDictionary().AddKey(PdfName("OutputConditionIdentifier"), PdfString("FOGRA39"));
        PdfArray intents;
        intents.push_back(intent->Reference());
        document.GetCatalog()->GetDictionary().AddKey(PdfName("OutputIntents"), intents);
        document.Write(work.file("source.pdf").c_str());
    }
    identifyIncrementally(work.file("source.pdf"), work.file("result.pdf"));

    const WrittenPdf written(work.file("result.pdf"));
    const PdfObject* intents = written.catalog().GetIndirectKey(PdfName("OutputIntents"));
    // A single entry whose identifier is still the source's shows the engine neither appended nor
    // replaced an intent.
    ASSERT_EQ(intents->GetArray().size(), 1u);
    const PdfObject* intent = written.object(intents->GetArray()[0]);
    EXPECT_EQ(intent->GetDictionary().GetKey(PdfName("OutputConditionIdentifier"))->GetString().GetStringUtf8(),
              "FOGRA39");
}

} // namespace
