// Which documents already carry a signature: the forms and permissions that real signers write.
#include <gtest/gtest.h>

#include <podofo/podofo.h>

#include "pdf/signature_fields.h"
#include "tests/support/raw_pdf.h"

using testsupport::pdfFromObjects;

namespace {

struct EarlierSignatureCase {
    const char* name;
    // Text spliced into the catalog dictionary right after /Pages 2 0 R, so /AcroForm or /Perms
    // entries become catalog keys; an empty string gives a catalog with no form at all.
    std::string catalogEntries;           // besides /Type and /Pages
    // These objects are appended after the catalog, page tree and page, so the first one is object
    // 4 and the next is 5; that numbering is what the 4 0 R and 5 0 R references in catalogEntries
    // count on.
    std::vector<std::string> moreObjects;  // objects 4 on
    EarlierSignature expected;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const EarlierSignatureCase& c, std::ostream* os) { *os << c.name; }

class EarlierSignatures : public ::testing::TestWithParam<EarlierSignatureCase> {};

TEST_P(EarlierSignatures, AreFoundInFieldsAndPermissions)
{
    const EarlierSignatureCase& c = GetParam();
    // Objects 1 to 3 never change: a catalog, a page tree with a single kid, and one A4 page that
    // points back to it.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + c.catalogEntries + " >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
    objects.insert(objects.end(), c.moreObjects.begin(), c.moreObjects.end());
    // The second argument names object 1, the catalog, as the document's root.
    const std::string pdf = pdfFromObjects(objects, 1);
    PoDoFo::PdfMemDocument document;
    document.LoadFromBuffer(pdf.data(), static_cast<long>(pdf.size()));
    EXPECT_EQ(findEarlierSignature(document), c.expected);
}

// Shared signature dictionary; a case looks signed only when a field's /V or a /Perms entry refers
// to it.
const std::string signatureValue = "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> /ByteRange [0 1 2 3] >>";

// In kidsInALoop, object 5's /Kids point back to object 4, so the search through kids must stop on
// its own and report None instead of looping.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierSignatures,
    ::testing::Values(
        EarlierSignatureCase{"noForm", "", {}, EarlierSignature::None},
        EarlierSignatureCase{"emptySignatureField", "/AcroForm << /Fields [4 0 R] >>",
                             {"<< /FT /Sig /T (Signature1) /Rect [0 0 10 10] /Subtype /Widget >>"}, EarlierSignature::None},
        EarlierSignatureCase{"signedField", "/AcroForm << /Fields [4 0 R] >>",
                             {"<< /FT /Sig /T (Signature1) /V 5 0 R >>", signatureValue}, EarlierSignature::SignedField},
        EarlierSignatureCase{"signedKidInheritingItsType", "/AcroForm << /Fields [4 0 R] >>",
                             {"<< /FT /Sig /T (Parent) /Kids [5 0 R] >>", "<< /Parent 4 0 R /T (Kid) /V 6 0 R >>",
                              signatureValue},
                             EarlierSignature::SignedField},
        EarlierSignatureCase{"textFieldWithAValue", "/AcroForm << /Fields [4 0 R] >>",
                             {"<< /FT /Tx /T (Nom) /V (Martin) >>"}, EarlierSignature::None},
        EarlierSignatureCase{"certification", "/Perms << /DocMDP 4 0 R >>", {signatureValue},
                             EarlierSignature::Certification},
        EarlierSignatureCase{"usageRights", "/Perms << /UR3 4 0 R >>", {signatureValue}, EarlierSignature::UsageRights},
        EarlierSignatureCase{"kidsInALoop", "/AcroForm << /Fields [4 0 R] >>",
                             {"<< /FT /Sig /T (A) /Kids [5 0 R] >>", "<< /T (B) /Kids [4 0 R] >>"}, EarlierSignature::None}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
