#include "app/image_stamping.h"

#include <podofo/podofo.h>

#include "app/missing_step.h"

StampingObjects::StampingObjects() = default;
StampingObjects::~StampingObjects() { releaseStampingObjects(*this); }

void releaseStampingObjects(StampingObjects& objects)
{
    objects.image.reset();
    objects.painter.reset();
    objects.document.reset();
}

void stampSignatureImage(const RunParameters&, const SignatureZone&, const std::string&, StampingObjects&)
{
    throw MissingStep("incrustation de l'image de signature");
}
