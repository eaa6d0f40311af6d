#pragma once
// The form fields of a document, and whether it already carries a signature.
#include <functional>
#include <string>

namespace PoDoFo {
class PdfMemDocument;
class PdfObject;
}

// Calls `visit` on every field of the interactive form, kids included, once each (a field
// reached twice through a loop of references is visited once), with the field type it has or
// inherits (empty when none).
void visitFormFields(PoDoFo::PdfMemDocument& document,
                     const std::function<void(PoDoFo::PdfObject& field, const std::string& fieldType)>& visit);

// What in a document stands for an earlier signature, which rewriting the file or certifying
// it would break or contradict.
enum class EarlierSignature {
    None,
    SignedField,   // a signature field with a value
    Certification, // a DocMDP entry among the catalog's permissions
    UsageRights,   // a UR or UR3 entry among the catalog's permissions
};

EarlierSignature findEarlierSignature(PoDoFo::PdfMemDocument& document);
