/*
 * Maps each kind of earlier signature that findEarlierSignature reports to its failure text and
 * throws SignedSourceError with it; only None returns quietly.
 */
#include "app/stamping/signed_source_check.h"

#include "app/console.h"
#include "app/messages.h"
#include "pdf/signature_fields.h"

void refuseSignedSource(PoDoFo::PdfMemDocument& document)
{
    const char* found = nullptr;
    switch (findEarlierSignature(document)) {
    case EarlierSignature::None: return;
    case EarlierSignature::SignedField: found = failures::SignedField; break;
    case EarlierSignature::Certification: found = failures::Certification; break;
    case EarlierSignature::UsageRights: found = failures::UsageRights; break;
    }
    throw SignedSourceError(formatText(failures::SignedSource, found));
}
