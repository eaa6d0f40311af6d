#include "app/stamping/signed_source_check.h"

#include "pdf/signature_fields.h"

void refuseSignedSource(PoDoFo::PdfMemDocument& document)
{
    const char* found = nullptr;
    switch (findEarlierSignature(document)) {
    case EarlierSignature::None: return;
    case EarlierSignature::SignedField: found = "une signature electronique"; break;
    case EarlierSignature::Certification: found = "une certification DocMDP"; break;
    case EarlierSignature::UsageRights: found = "des droits d'usage signes UR"; break;
    }
    throw SignedSourceError(std::string("le fichier PDF source est deja signe (") + found +
                            ") : le signer de nouveau invaliderait sa signature, aucun fichier n'est ecrit");
}
