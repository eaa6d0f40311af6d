#include "app/image_stamping.h"

#include <podofo/podofo.h>

#include "app/build_settings.h"
#include "app/console.h"
#include "app/run_end.h"
#include "pdf/pdf_full_load.h"
#include "pdf/pdf_library.h"
#include "app/stamping/pdf_jpeg_image.h"
#include "app/stamping/pdf_page_isolation.h"
#include "app/stamping/source_document.h"
#include "platform/memory_release.h"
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

// A length in 1/300 inch as points.
double toPoints(int32_t units) { return units * 72.0 / 300.0; }

// The zone's size plus 5 units in each direction, whatever the image's own proportions.
float zoneScale(int32_t zoneLength, int32_t imageLength)
{
    const int32_t enlarged = static_cast<int32_t>(static_cast<uint32_t>(zoneLength) + 5u);
    const double points = static_cast<double>(static_cast<float>(enlarged)) * 72.0 / 300.0;
    return static_cast<float>(points / static_cast<double>(imageLength));
}

Placement placementOver(const SignatureZone& zone, int32_t imageWidth, int32_t imageHeight)
{
    if (zone.page > 0) {
        return {static_cast<int32_t>(toPoints(zone.left)), static_cast<int32_t>(toPoints(zone.bottom)),
                zoneScale(zone.width, imageWidth), zoneScale(zone.height, imageHeight)};
    }
    // The default place, bottom right of the first page: 127 x 94 points at (300, 50).
    return {300, 50, static_cast<float>(127.0 / imageWidth), static_cast<float>(94.0 / imageHeight)};
}

[[noreturn]] void endWithImageError(int number, const char* format, const std::string& path)
{
    endRunWithError(number, formatText(format, path.c_str()));
}

} // namespace

void stampSignatureImage(const RunParameters& parameters, const SignatureZone& zone,
                         const std::string& interPath, StampingObjects& objects)
{
    quietPdfLibrary();

    if (VERBOSE) {
        emit(parameters.mode == 1 ? "\n--- signature simple sans certificat ---\n"
                                  : "\n--- signature probante Etape 1 : incrustation image signature ---\n");
    }

    // Read a piece at a time: the stamped document holds every stream already, the source
    // is not held whole beside it.
    objects.document = loadSourceDocument(toSystemCodePage(parameters.sourcePath));
    loadEveryObject(*objects.document);
    const int pageIndex = zone.page > 0 ? zone.page - 1 : 0;
    PoDoFo::PdfPage* page = isolatePageForDrawing(*objects.document, pageIndex);

    objects.painter = std::make_unique<PoDoFo::PdfPainter>();
    objects.painter->SetPage(page);
    objects.image = newImageForPage(*objects.document, *page);

    try {
        loadJpegIntoImage(*objects.image, parameters.imagePath);
    } catch (...) {
        endWithImageError(50, "\n     * ERREUR 0050 : anomalie lors du chargement de l'imagette de signature %s \n",
                          parameters.imagePath);
    }

    try {
        const int32_t imageWidth = static_cast<int32_t>(objects.image->GetWidth());
        const int32_t imageHeight = static_cast<int32_t>(objects.image->GetHeight());
        const Placement placement = placementOver(zone, imageWidth, imageHeight);
        objects.painter->DrawImage(placement.x, placement.y, objects.image.get(), placement.sx, placement.sy);
    } catch (...) {
        endWithImageError(51, "\n     * ERREUR 0051 : anomalie lors de l'incrustation de l'imagette de signature %s \n",
                          parameters.imagePath);
    }

    const std::string outputPath = parameters.mode == 1 ? toSystemCodePage(parameters.destinationPath) : interPath;
    try {
        objects.painter->FinishPage();
        objects.document->Write(outputPath.c_str());
    } catch (...) {
        endWithImageError(52, "\n     * ERREUR 0052 : anomalie lors de la sauvegarde du fichier PDF de destination %s \n",
                          outputPath);
    }
}
