// The incremental signature writer: the room reserved for the CMS, and what happens when a
// CMS does not fit.
#include <gtest/gtest.h>

#include <podofo/podofo.h>

#include "scribox/pdf_document.h"
#include "scribox/pdf_signature_writer.h"

namespace {

// Builds a one-page A4 document with PoDoFo and returns its serialized bytes. Their count comes
// from the output device, which counts the bytes written.
std::vector<unsigned char> onePagePdf()
{
    PoDoFo::PdfMemDocument document;
    document.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_A4));
    PoDoFo::PdfRefCountedBuffer buffer;
    PoDoFo::PdfOutputDevice device(&buffer);
    document.Write(&device);
    return std::vector<unsigned char>(buffer.GetBuffer(), buffer.GetBuffer() + device.GetLength());
}

// Both runs below use this request: an invisible placement with a fixed signing time.
scribox::SignatureRequest invisibleRequest()
{
    scribox::SignatureRequest request;
    request.placement.visible = false;
    request.signingTime = 1700000000;
    return request;
}

TEST(SignatureWriter, CmsLargerThanTheRoomIsNeverTruncated)
{
    const auto source = onePagePdf();
    const std::string cms(3000, '\xAB');
    int calls = 0;
    const scribox::CmsMaker maker = [&](const unsigned char(&)[scribox::Sha256Length]) {
        ++calls;
        return cms;
    };
    auto document = scribox::loadDocumentForUpdate(source);
    // With 1000 bytes reserved for a 3000-byte CMS, the writer returns no bytes but reports the
    // size the CMS needs.
    const auto tooSmall = scribox::writeSignatureUpdate(*document, source, invisibleRequest(), 1000, maker);
    EXPECT_TRUE(tooSmall.bytes.empty());
    EXPECT_EQ(tooSmall.cmsSize, cms.size());

    document = scribox::loadDocumentForUpdate(source);
    const auto fits = scribox::writeSignatureUpdate(*document, source, invisibleRequest(), cms.size() + 10, maker);
    ASSERT_FALSE(fits.bytes.empty());
    // The maker is called once per run, so two runs give two calls.
    EXPECT_EQ(calls, 2);
    const std::string text = std::string(source.begin(), source.end()) + std::string(fits.bytes.begin(), fits.bytes.end());
    const auto contents = text.find("/Contents<");
    ASSERT_NE(contents, std::string::npos);
    const auto end = text.find('>', contents);
    // The hex between "/Contents<", 10 characters, and the next '>' spans the whole reserved room
    // of 3010 bytes. That is 6020 digits: 6000 from the CMS, then 20 zeros of padding.
    const std::string hex = text.substr(contents + 10, end - contents - 10);
    EXPECT_EQ(hex.size(), 2 * (cms.size() + 10));
    std::string expected;
    for (size_t i = 0; i < cms.size(); ++i) expected += "AB";
    EXPECT_EQ(hex.substr(0, 2 * cms.size()), expected);
    EXPECT_EQ(hex.substr(2 * cms.size()), std::string(20, '0'));
}

} // namespace
