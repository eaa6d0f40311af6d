/*
 * Walks the interactive form's field tree, starting from the Fields array of the catalog's
 * AcroForm, and tells whether the document carries an earlier signature. FieldWalk recurses
 * through each field's Kids and passes the visitor the field's own FT name or the one inherited
 * from its parent; its seen set of references breaks loops. findEarlierSignature first visits
 * every field, then checks the catalog's Perms for DocMDP, and then for UR3 or UR.
 */
#include "pdf/signature_fields.h"

#include <set>
#include <string>

#include <podofo/podofo.h>

using namespace PoDoFo;

namespace {

// Field trees deeper than this are malformed; the walk stops there.
constexpr int DeepestField = 32;

// Follows one level of indirection: an object that is not a reference comes back as it is, and
// null stays null.
PdfObject* resolved(PdfMemDocument& document, PdfObject* object)
{
    if (object != nullptr && object->IsReference()) return document.GetObjects().GetObject(object->GetReference());
    return object;
}

PdfObject* dictionaryKey(PdfMemDocument& document, PdfObject* object, const char* key)
{
    if (object == nullptr || !object->IsDictionary()) return nullptr;
    return resolved(document, object->GetDictionary().GetKey(PdfName(key)));
}

struct FieldWalk {
    PdfMemDocument& document;
    const std::function<void(PdfObject&, const std::string&)>& visit;
    std::set<PdfReference> seen;

    void walk(PdfObject* fields, const std::string& inheritedType, int depth)
    {
        // The top Fields array is depth 0 and a call at depth 33 returns, so field arrays at
        // depths 0 to 32 are walked; a missing or non-array Kids ends the branch.
        if (fields == nullptr || !fields->IsArray() || depth > DeepestField) return;
        for (auto& item : fields->GetArray()) {
            // Only reference items enter the seen set, so fields stored inline are never
            // deduplicated.
            if (item.IsReference() && !seen.insert(item.GetReference()).second) continue;
            PdfObject* field = resolved(document, &item);
            if (field == nullptr || !field->IsDictionary()) continue;
            std::string type = inheritedType;
            const PdfObject* ownType = field->GetDictionary().GetKey(PdfName("FT"));
            if (ownType != nullptr && ownType->IsName()) type = ownType->GetName().GetName();
            visit(*field, type);
            walk(dictionaryKey(document, field, "Kids"), type, depth + 1);
        }
    }
};

} // namespace

void visitFormFields(PdfMemDocument& document, const std::function<void(PdfObject&, const std::string&)>& visit)
{
    FieldWalk fieldWalk{document, visit, {}};
    fieldWalk.walk(dictionaryKey(document, dictionaryKey(document, document.GetCatalog(), "AcroForm"), "Fields"), "", 0);
}

EarlierSignature findEarlierSignature(PdfMemDocument& document)
{
    bool signedField = false;
    visitFormFields(document, [&](PdfObject& field, const std::string& type) {
        const PdfObject* value = dictionaryKey(document, &field, "V");
        if (type == "Sig" && value != nullptr && !value->IsNull()) signedField = true;
    });
    if (signedField) return EarlierSignature::SignedField;
    PdfObject* permissions = dictionaryKey(document, document.GetCatalog(), "Perms");
    if (dictionaryKey(document, permissions, "DocMDP") != nullptr) return EarlierSignature::Certification;
    if (dictionaryKey(document, permissions, "UR3") != nullptr || dictionaryKey(document, permissions, "UR") != nullptr) {
        return EarlierSignature::UsageRights;
    }
    return EarlierSignature::None;
}
