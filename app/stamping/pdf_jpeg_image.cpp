#include "app/stamping/pdf_jpeg_image.h"

#include <fstream>
#include <iterator>
#include <podofo/podofo.h>

#include "app/stamping/jpeg_header.h"

namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw JpegLoadError("ouverture impossible : " + path);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw JpegLoadError("lecture impossible : " + path);
    return bytes;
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
