#pragma once
#include <memory>
#include <string>

#include "app/run_parameters.h"
#include "app/signature_zone.h"

namespace PoDoFo {
class PdfMemDocument;
class PdfPainter;
class PdfImage;
}

// The PDF library's objects of the stamp. In mode 0 they live through the cleaning step.
struct StampingObjects {
    std::unique_ptr<PoDoFo::PdfMemDocument> document;
    std::unique_ptr<PoDoFo::PdfPainter> painter;
    std::unique_ptr<PoDoFo::PdfImage> image;

    StampingObjects();
    ~StampingObjects();  // releases whatever is left, image first
    StampingObjects(const StampingObjects&) = delete;
    StampingObjects& operator=(const StampingObjects&) = delete;
};

// Releases the objects in the order image, painter, document.
void releaseStampingObjects(StampingObjects& objects);

// Draws the signature image over the zone (or at the default place) and writes the
// document: the destination in mode 1, interPath in mode 0. Errors 0050-0052 end the
// run (RunEnd); any other failure passes to the caller.
void stampSignatureImage(const RunParameters& parameters, const SignatureZone& zone,
                         const std::string& interPath, StampingObjects& objects);
