#include "app/stamping/pdf_jpeg_image.h"

#include <podofo/podofo.h>
#include <vector>

#include "app/stamping/jpeg_header.h"
#include "platform/whole_file.h"

namespace {

// Read only when it is a regular file: a FIFO would block the run, a link to a device never end.
std::string readBytes(const std::string& path)
{
    const std::vector<unsigned char> content = readWholeFile(path);
    return std::string(content.begin(), content.end());
}

PoDoFo::EPdfColorSpace colourSpaceOf(const JpegHeader& header)
{
    switch (header.components) {
    case 1: return PoDoFo::ePdfColorSpace_DeviceGray;
    case 4: return PoDoFo::ePdfColorSpace_DeviceCMYK;
    default: return PoDoFo::ePdfColorSpace_DeviceRGB;
    }
}

} // namespace

void loadJpegIntoImage(PoDoFo::PdfImage& image, const std::string& path)
{
    const std::string bytes = readBytes(path);
    const std::optional<JpegHeader> header = readJpegHeader(bytes);
    if (!header) throw JpegLoadError("donnees JPEG invalides : " + path);

    PoDoFo::PdfDictionary& dictionary = image.GetObject()->GetDictionary();
    image.SetImageColorSpace(colourSpaceOf(*header));
    if (header->adobeInverted) {
        // Adobe's CMYK JPEGs hold every ink inverted; the decode array turns them back.
        PoDoFo::PdfArray decode;
        for (int ink = 0; ink < 4; ++ink) {
            decode.push_back(PoDoFo::PdfVariant(static_cast<PoDoFo::pdf_int64>(1)));
            decode.push_back(PoDoFo::PdfVariant(static_cast<PoDoFo::pdf_int64>(0)));
        }
        dictionary.AddKey(PoDoFo::PdfName("Decode"), decode);
    }
    dictionary.AddKey(PoDoFo::PdfName::KeyFilter, PoDoFo::PdfName("DCTDecode"));
    PoDoFo::PdfMemoryInputStream stream(bytes.data(), static_cast<PoDoFo::pdf_long>(bytes.size()));
    image.SetImageDataRaw(header->width, header->height, header->bitsPerComponent, &stream);
}
