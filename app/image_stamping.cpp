#include "app/image_stamping.h"

#include <podofo/podofo.h>

#include "app/build_settings.h"
#include "app/console.h"
#include "app/run_end.h"
#include "app/stamping/pdf_file_output.h"
#include "app/stamping/pdf_jpeg_image.h"
#include "app/stamping/pdf_page_isolation.h"
#include "app/stamping/signed_source_check.h"
#include "pdf/default_place.h"
#include "pdf/document_loading.h"
#include "pdf/pdf_full_load.h"
#include "pdf/pdf_library.h"
#include "platform/freed_memory.h"
#include "platform/system_code_page.h"

StampingObjects::StampingObjects() = default;
StampingObjects::~StampingObjects() { releaseStampingObjects(*this); }

namespace {

// A drawing that an error interrupted is still open; the library frees its buffers only
// when the page is finished. Nothing is written by this.
void closeOpenDrawing(PoDoFo::PdfPainter* painter)
{
    if (!painter || !painter->GetPage()) return;
    try {
        painter->FinishPage();
    } catch (...) {
        // Released all the same.
    }
}

} // namespace

void releaseStampingObjects(StampingObjects& objects)
{
    objects.image.reset();
    closeOpenDrawing(objects.painter.get());
    objects.painter.reset();
    objects.document.reset();
    // The document took about the source's size and more; in mode 0 the signing engine's
    // copies of the cleaned file would otherwise come on top of it.
    returnFreedMemory();
}

namespace {

struct Placement {
    int32_t x;
    int32_t y;
    float sx;
    float sy;
};

// The zone's size with its margin, whatever the image's own proportions; the length passes
// through single precision as the original arithmetic does.
float zoneScale(int32_t zoneLength, int32_t imageLength)
{
    const double points = exactPointsFromDots(static_cast<double>(static_cast<float>(withZoneMargin(zoneLength))));
    return static_cast<float>(points / static_cast<double>(imageLength));
}

Placement placementOver(const SignatureZone& zone, int32_t imageWidth, int32_t imageHeight)
{
    if (zone.page > 0) {
        return {static_cast<int32_t>(exactPointsFromDots(zone.left)), static_cast<int32_t>(exactPointsFromDots(zone.bottom)),
                zoneScale(zone.width, imageWidth), zoneScale(zone.height, imageHeight)};
    }
    return {defaultPlace::x, defaultPlace::y, static_cast<float>(static_cast<double>(defaultPlace::width) / imageWidth),
            static_cast<float>(static_cast<double>(defaultPlace::height) / imageHeight)};
}

} // namespace

void stampSignatureImage(const RunParameters& parameters, const SignatureZone& zone,
                         const std::string& interPath, StampingObjects& objects)
{
    quietPdfLibrary();

    if (VERBOSE) {
        emit(parameters.mode == 1 ? report::SimpleSigningHeader : report::StampingHeader);
    }

    // Read a piece at a time: the stamped document holds every stream already, the source
    // is not held whole beside it.
    objects.document = loadDocumentFromFile(toSystemCodePage(parameters.sourcePath));
    loadEveryObject(*objects.document);
    refuseSignedSource(*objects.document);
    const int pageIndex = zone.page > 0 ? zone.page - 1 : 0;
    PoDoFo::PdfPage* page = isolatePageForDrawing(*objects.document, pageIndex);

    objects.painter = std::make_unique<PoDoFo::PdfPainter>();
    objects.painter->SetPage(page);
    objects.image = newImageForPage(*objects.document, *page);

    try {
        loadJpegIntoImage(*objects.image, parameters.imagePath);
    } catch (...) {
        endRunWithError(errors::ImageNotLoaded, parameters.imagePath.c_str());
    }

    try {
        const int32_t imageWidth = static_cast<int32_t>(objects.image->GetWidth());
        const int32_t imageHeight = static_cast<int32_t>(objects.image->GetHeight());
        const Placement placement = placementOver(zone, imageWidth, imageHeight);
        objects.painter->DrawImage(placement.x, placement.y, objects.image.get(), placement.sx, placement.sy);
    } catch (...) {
        endRunWithError(errors::ImageNotDrawn, parameters.imagePath.c_str());
    }

    const std::string outputPath = parameters.mode == 1 ? toSystemCodePage(parameters.destinationPath) : interPath;
    try {
        objects.painter->FinishPage();
        // Written completely or not at all: a full disk or a killed run leaves no cut file.
        writeDocumentCompletely(*objects.document, outputPath);
    } catch (...) {
        endRunWithError(errors::StampedFileNotWritten, outputPath.c_str());
    }
}
