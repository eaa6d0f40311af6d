/*
 * Writes a signature into a loaded PDF as an incremental update and fills in its CMS.
 * writeSignatureUpdate adds a locked widget and a signature field on the requested page and draws
 * its appearance. It fills the signature dictionary, then adds certification, the PAdES extension,
 * ModDate and PDF/A identification where asked. It writes the update through a PdfSignOutputDevice
 * that reserves `room` bytes for /Contents, and digests the byte ranges over the source and the
 * update as one document. It passes that digest to makeCms and writes the result, hex-encoded,
 * into the reserved gap. A CMS larger than room leaves the bytes empty, with cmsSize telling its
 * size.
 */
#include "scribox/pdf_signature_writer.h"

#include <algorithm>
#include <set>

#include <openssl/evp.h>

#include "pdf/pdf_library.h"
#include "pdf/pdf_text.h"
#include "pdf/signature_fields.h"
#include "scribox/pades_extension.h"
#include "scribox/pdf_document.h"
#include "scribox/pdfa_identification.h"
#include "scribox/scribox.h"
#include "scribox/signature_appearance.h"
#include "scribox/signing_time.h"
#include "scribox/vector_output_device.h"

using namespace PoDoFo;

namespace scribox {
namespace {

// Collects every field's /T as UTF-8 and returns the first "SignatureN" not taken, counting from
// 1. Example: Signature1 and Signature3 exist, so Signature2 is returned.
std::string unusedFieldName(PdfMemDocument& document)
{
    std::set<std::string> names;
    visitFormFields(document, [&](PdfObject& field, const std::string&) {
        const PdfObject* name = field.GetDictionary().GetKey(PdfName("T"));
        if (name != nullptr && name->IsString()) names.insert(name->GetString().GetStringUtf8());
    });
    for (int number = 1;; ++number) {
        const std::string name = "Signature" + std::to_string(number);
        if (names.count(name) == 0) return name;
    }
}

// /M carries the signing time in UTC. Reason and Location are left out when empty.
void fillSignatureDictionary(PdfDictionary& signature, const SignatureRequest& request)
{
    signature.AddKey(PdfName("Type"), PdfName("Sig"));
    signature.AddKey(PdfName("Filter"), PdfName("Adobe.PPKLite"));
    signature.AddKey(PdfName("SubFilter"), PdfName("ETSI.CAdES.detached"));
    signature.AddKey(PdfName("M"), PdfString(pdfDateUtc(request.signingTime)));
    if (!request.reason.empty()) signature.AddKey(PdfName("Reason"), pdfTextString(request.reason));
    if (!request.location.empty()) signature.AddKey(PdfName("Location"), pdfTextString(request.location));
}

// DocMDP with permission 2: filling in forms and signing stay allowed.
void addCertification(PdfMemDocument& document, PdfObject& signature)
{
    PdfDictionary parameters;
    parameters.AddKey(PdfName("Type"), PdfName("TransformParams"));
    parameters.AddKey(PdfName("P"), PdfVariant(static_cast<pdf_int64>(2)));
    parameters.AddKey(PdfName("V"), PdfName("1.2"));
    PdfDictionary reference;
    reference.AddKey(PdfName("Type"), PdfName("SigRef"));
    reference.AddKey(PdfName("TransformMethod"), PdfName("DocMDP"));
    reference.AddKey(PdfName("TransformParams"), parameters);
    PdfArray references;
    references.push_back(reference);
    signature.GetDictionary().AddKey(PdfName("Reference"), references);

    PdfDictionary permissions;
    permissions.AddKey(PdfName("DocMDP"), signature.Reference());
    document.GetCatalog()->GetDictionary().AddKey(PdfName("Perms"), permissions);
}

void prepareForm(PdfAcroForm& form)
{
    PdfDictionary& dictionary = form.GetObject()->GetDictionary();
    // 3 sets both SignaturesExist (1) and AppendOnly (2).
    dictionary.AddKey(PdfName("SigFlags"), PdfVariant(static_cast<pdf_int64>(3)));
    // Viewers that see NeedAppearances redraw or hide appearances, the signature's among them.
    if (dictionary.HasKey(PdfName("NeedAppearances"))) dictionary.RemoveKey(PdfName("NeedAppearances"));
}

// The signed document as the source followed by the update, without joining them.
struct SplitDocument {
    // Held by reference: the SplitDocument must not outlive either vector.
    const std::vector<unsigned char>& source;
    const std::vector<unsigned char>& update;
    size_t size() const { return source.size() + update.size(); }
};

// Hashes the overlap of [start, end) with the piece that sits at [pieceStart, pieceStart + size)
// in the whole document. Example: a 1000-byte source and a range of [900, 1100) give source bytes
// 900 to 999 and update bytes 0 to 99. An empty overlap counts as success.
bool digestPiece(EVP_MD_CTX* context, const std::vector<unsigned char>& piece, size_t pieceStart, size_t start, size_t end)
{
    const size_t from = std::max(start, pieceStart);
    const size_t to = std::min(end, pieceStart + piece.size());
    return from >= to || EVP_DigestUpdate(context, piece.data() + (from - pieceStart), to - from) == 1;
}

void digestRanges(const SplitDocument& document, const PdfArray& ranges, unsigned char (&digest)[Sha256Length])
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    // Ranges come as (start, length) pairs; a trailing odd element is ignored.
    for (size_t i = 0; ok && i + 1 < ranges.size(); i += 2) {
        const auto start = static_cast<size_t>(ranges[i].GetNumber());
        const auto length = static_cast<size_t>(ranges[i + 1].GetNumber());
        // The length is checked against size - start, never start + length, so huge numbers cannot
        // wrap around.
        ok = start <= document.size() && length <= document.size() - start &&
             digestPiece(context.get(), document.source, 0, start, start + length) &&
             digestPiece(context.get(), document.update, document.source.size(), start, start + length);
    }
    unsigned int size = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1 || size != Sha256Length) {
        throw EngineError("l'empreinte du document signe ne peut pas etre calculee");
    }
}

// Writes the CMS into the update, whose first byte is at `updateStart` in the signed document.
void placeCms(std::vector<unsigned char>& bytes, size_t updateStart, const PdfArray& ranges, const std::string& cms)
{
    // Example: ranges [0 5000 9000 …] put '<' at 5000 and '>' at 8999. That leaves 3998 hex
    // digits, room for a CMS of 1999 bytes.
    const auto openAt = static_cast<size_t>(ranges[1].GetNumber());      // the '<' of /Contents
    const auto closeAt = static_cast<size_t>(ranges[2].GetNumber()) - 1;  // its '>'
    // Both brackets must lie in the update, since the source bytes are never changed.
    if (openAt < updateStart || closeAt >= updateStart + bytes.size()) {
        throw EngineError("la place reservee a la signature dans le document est introuvable");
    }
    const size_t open = openAt - updateStart;
    const size_t close = closeAt - updateStart;
    if (bytes[open] != '<' || bytes[close] != '>' || 2 * cms.size() > close - open - 1) {
        throw EngineError("la place reservee a la signature dans le document est introuvable");
    }
    static const char hex[] = "0123456789ABCDEF";
    size_t at = open + 1;
    for (unsigned char byte : cms) {
        bytes[at++] = static_cast<unsigned char>(hex[byte >> 4]);
        bytes[at++] = static_cast<unsigned char>(hex[byte & 0x0F]);
    }
    // The remaining digits are filled with '0', so /Contents keeps its length and the byte ranges
    // stay true.
    for (; at < close; ++at) bytes[at] = '0';
}

} // namespace

SignedUpdate writeSignatureUpdate(PdfMemDocument& document, const std::vector<unsigned char>& source,
                                  const SignatureRequest& request, std::size_t room, const CmsMaker& makeCms)
{
    SignedUpdate output;
    try {
        const SignaturePlacement& placement = request.placement;
        // Pages are counted from 1 here and from 0 by GetPage.
        if (placement.page < 1 || placement.page > document.GetPageCount()) {
            throw EngineError("le document n'a pas de page " + std::to_string(placement.page) + " (il en a " +
                              std::to_string(document.GetPageCount()) + ")");
        }
        PdfPage* page = document.GetPage(placement.page - 1);
        PdfAcroForm* form = document.GetAcroForm(true, ePdfAcroFormDefaultAppearance_None);
        prepareForm(*form);
        const std::string fieldName = unusedFieldName(document);

        // An invisible signature gets a zero rectangle, a 0 by 0 appearance and no lines of text.
        const PdfRect rectangle = placement.visible ? placement.rectangle : PdfRect(0, 0, 0, 0);
        PdfAnnotation* widget = page->CreateAnnotation(ePdfAnnotation_Widget, rectangle);
        widget->SetFlags(ePdfAnnotationFlags_Print | ePdfAnnotationFlags_Locked);
        PdfSignatureField field(widget, form, &document);
        field.SetFieldName(PdfString(fieldName));

        PdfXObject appearance(PdfRect(0, 0, rectangle.GetWidth(), rectangle.GetHeight()), &document);
        drawSignatureAppearance(document, appearance, placement.visible ? placement.lines : std::vector<std::string>{},
                                placement.fontPath);
        field.SetAppearanceStream(&appearance);

        PdfObject* signature = field.GetSignatureObject();
        fillSignatureDictionary(signature->GetDictionary(), request);
        if (request.certify) addCertification(document, *signature);
        // Reads the header version from the source and edits the catalog, so it must come before
        // the update is written.
        declarePadesExtension(document, source);

        const std::string modified = pdfDateUtc(request.signingTime);
        if (document.GetInfo() != nullptr) {
            document.GetInfo()->GetObject()->GetDictionary().AddKey(PdfName("ModDate"), PdfString(modified));
        }
        if (request.pdfA) addPdfAIdentification(document);

        // The hex /Contents takes 2 * room bytes, and 256 KiB is an allowance for the rest of the
        // update.
        output.bytes.reserve(2 * room + 256 * 1024);
        // An update that starts on the %%EOF line would hide that line's end-of-file marker.
        if (source.back() != '\n' && source.back() != '\r') output.bytes.push_back('\n');
        // source.size() is the position of output.bytes[0] in the signed document, the same start
        // that placeCms is given.
        VectorOutputDevice device(output.bytes, source.size());
        PdfSignOutputDevice signing(&device);
        signing.SetSignatureSize(room);
        // The signature's /Contents becomes the device's beacon, whose written position the device
        // records as the signature position.
        field.SetSignature(*signing.GetSignatureBeacon());
        document.WriteUpdate(&signing, false);
        if (!signing.HasSignaturePosition()) throw EngineError("la place reservee a la signature n'a pas ete ecrite");
        // The digest can only be taken after this, once the byte ranges hold the real offsets
        // around /Contents.
        const PdfArray ranges = signing.AdjustByteRange();

        unsigned char digest[Sha256Length];
        digestRanges(SplitDocument{source, output.bytes}, ranges, digest);
        const std::string cms = makeCms(digest);
        output.cmsSize = cms.size();
        // Too large a CMS leaves no update, only cmsSize telling how many bytes it needed.
        if (cms.size() > room) {
            output.bytes.clear();
            return output;
        }
        placeCms(output.bytes, source.size(), ranges, cms);
        return output;
    } catch (const PdfError& error) {
        throw EngineError("la signature ne peut pas etre ecrite dans le document PDF : " + describePdfError(error));
    }
}

} // namespace scribox
