/*
 * Adds PDF/A-2B identification to a loaded document. It reads the Info CreationDate and ModDate,
 * turns each into matching PDF and XMP forms through parsePdfDate, writes them back to Info, and
 * builds an XMP packet from the Info entries present. That packet is attached unfiltered as the
 * catalog's Metadata, and an sRGB output intent is added unless a GTS_PDFA1 intent already exists.
 * The helpers are used only by addPdfAIdentification, which turns any PdfError into an EngineError
 * with the same French prefix.
 */
#include "scribox/pdfa_identification.h"

#include <cstdio>
#include <ctime>
#include <lcms2.h>
#include <optional>
#include <podofo/podofo.h>
#include <string>
#include <vector>

#include "pdf/pdf_library.h"
#include "platform/system_code_page.h"
#include "scribox/scribox.h"

namespace scribox {
namespace {

using namespace PoDoFo;

// A date both as a PDF date string and as the XMP (ISO 8601) form of the same instant.
struct DocumentDate {
    // PDF form, with an offset suffix such as "+05'30'"; xmp holds the same instant with "+05:30".
    std::string pdf;
    std::string xmp;
};

// Returns false rather than reading past the end, so callers can probe positions beyond the text.
bool digitsAt(const std::string& text, size_t at, size_t count)
{
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Called only after digitsAt has accepted the same run, so std::stoi never sees a non-digit.
int numberAt(const std::string& text, size_t at, size_t count) { return std::stoi(text.substr(at, count)); }

// Zero-pads to two places, so 5 gives "05".
std::string twoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Both forms come from the same fields. A zone of 0 means the source named no zone, and then
// neither form gets a suffix.
DocumentDate makeDate(int year, int month, int day, int hour, int minute, int second, char zone, int zoneHours,
                      int zoneMinutes)
{
    char core[64];
    std::snprintf(core, sizeof core, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    char iso[64];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    DocumentDate date{std::string("D:") + core, iso};
    if (zone == 'Z') {
        date.pdf += "Z";
        date.xmp += "Z";
    } else if (zone == '+' || zone == '-') {
        // For '+', 5 and 30 this gives "+05'30'" here and "+05:30" on the next line.
        date.pdf += zone + twoDigits(zoneHours) + "'" + twoDigits(zoneMinutes) + "'";
        date.xmp += zone + twoDigits(zoneHours) + ":" + twoDigits(zoneMinutes);
    }
    return date;
}

// Reads "D:YYYY[MM[DD[HH[mm[SS[Z|+HH'mm'|-HH'mm']]]]]]" (the "D:" optional); absent parts take
// the PDF defaults. Loose forms that still name one instant are read too: a zero offset or an
// apostrophe after Z, a missing closing apostrophe, blanks around. Nothing when the text is no date.
std::optional<DocumentDate> parsePdfDate(std::string text)
{
    // NUL counts as blank, so trailing NUL padding inside the string is dropped as well.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    while (!text.empty() && blank(text.front())) text.erase(0, 1);
    if (text.compare(0, 2, "D:") == 0) text.erase(0, 2);
    if (!digitsAt(text, 0, 4)) return std::nullopt;
    // A bare year keeps the defaults: month 1, day 1, 00:00:00.
    int parts[6] = {numberAt(text, 0, 4), 1, 1, 0, 0, 0};
    size_t at = 4;
    // Stops at the first missing pair. A leftover single digit (odd length) is not consumed, and
    // the check against the text size then rejects the date.
    for (int i = 1; i < 6 && digitsAt(text, at, 2); ++i, at += 2) parts[i] = numberAt(text, at, 2);
    const int limits[6][2] = {{0, 9999}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}};
    for (int i = 0; i < 6; ++i) {
        if (parts[i] < limits[i][0] || parts[i] > limits[i][1]) return std::nullopt;
    }
    char zone = 0;
    int zoneHours = 0, zoneMinutes = 0;
    // Anything left after the seconds has to open a zone; any other character rejects the date.
    if (at < text.size()) {
        zone = text[at++];
        if (zone == 'Z') {
            // Writers add a zero offset or a lone apostrophe after Z: "Z00'00'", "Z'".
            while (at < text.size() && (text[at] == '0' || text[at] == '\'')) ++at;
        } else if (zone == '+' || zone == '-') {
            if (!digitsAt(text, at, 2)) return std::nullopt;
            zoneHours = numberAt(text, at, 2);
            at += 2;
            // Both apostrophes are optional, so "+0530", "+05'30" and "+05'30'" read alike.
            // Missing minutes stay 0, so "+05" means +05:00.
            if (at < text.size() && text[at] == '\'') ++at;
            if (digitsAt(text, at, 2)) {
                zoneMinutes = numberAt(text, at, 2);
                at += 2;
            }
            if (at < text.size() && text[at] == '\'') ++at;
            if (zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Trailing text after a complete date makes the whole value unreadable rather than partly
    // read.
    if (at != text.size()) return std::nullopt;
    return makeDate(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], zone, zoneHours, zoneMinutes);
}

DocumentDate currentDate()
{
    // tm_gmtoff is in seconds east of UTC. For example, -12600 gives -210 minutes, which becomes
    // '-', 3 and 30; a zero offset is written "+00'00'", not "Z".
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec, offsetMinutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                    static_cast<int>(magnitude % 60));
}

// Text for an XML element: markup characters escaped, and characters that XML 1.0 forbids
// left out.
std::string xmlText(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes other than tab, LF and CR are dropped. Bytes of 0x80 and above pass
        // through untouched, so UTF-8 sequences survive.
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        // Quotes are not escaped; the result is only placed in element content, never in an
        // attribute.
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        default: result += c;
        }
    }
    return result;
}

// An Info entry as text, whether written as a literal or a hexadecimal string, in
// PDFDocEncoding or UTF-16 (LibreOffice writes its Creator and Producer that way).
std::optional<std::string> infoText(PdfObject& info, const char* key)
{
    // GetIndirectKey follows a reference, so an indirect string is read too. A key with any other
    // type counts as absent.
    const PdfObject* value = info.GetIndirectKey(PdfName(key));
    if (value == nullptr || !(value->IsString() || value->IsHexString())) return std::nullopt;
    return validUtf8Text(value->GetString().GetStringUtf8());
}

std::string languageAlternative(const char* property, const std::string& value)
{
    // Only an x-default entry is written, holding the whole Info value.
    return std::string("   <") + property + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlText(value) +
           "</rdf:li></rdf:Alt></" + property + ">\n";
}

std::string simpleProperty(const char* property, const std::string& value)
{
    return std::string("   <") + property + ">" + xmlText(value) + "</" + property + ">\n";
}

// The XMP packet: PDF/A identification and the equivalents of the Info entries present.
std::string xmpPacket(PdfObject& info, const DocumentDate& created, const DocumentDate& modified)
{
    std::string body;
    // Part and conformance are fixed, whatever the document declared before.
    body += simpleProperty("pdfaid:part", "2");
    body += simpleProperty("pdfaid:conformance", "B");
    if (auto title = infoText(info, "Title")) body += languageAlternative("dc:title", *title);
    if (auto author = infoText(info, "Author")) {
        // The whole Author string becomes a single entry of the ordered sequence; it is not split
        // into several names.
        body += "   <dc:creator><rdf:Seq><rdf:li>" + xmlText(*author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    }
    if (auto subject = infoText(info, "Subject")) body += languageAlternative("dc:description", *subject);
    if (auto keywords = infoText(info, "Keywords")) body += simpleProperty("pdf:Keywords", *keywords);
    if (auto producer = infoText(info, "Producer")) body += simpleProperty("pdf:Producer", *producer);
    if (auto creator = infoText(info, "Creator")) body += simpleProperty("xmp:CreatorTool", *creator);
    body += simpleProperty("xmp:CreateDate", created.xmp);
    body += simpleProperty("xmp:ModifyDate", modified.xmp);
    // MetadataDate takes the modification instant, since the packet is written in the same step.
    body += simpleProperty("xmp:MetadataDate", modified.xmp);

    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"\n"
           "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
           "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
           "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n" +
           body +
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

// An ICC version 2 sRGB profile, which every part of PDF/A accepts.
std::vector<char> srgbProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (profile == nullptr) throw EngineError("sortie PDF/A impossible : le profil de couleur sRGB ne peut pas etre cree");
    // The version is set to 2.1 on the lcms profile before it is serialised.
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    std::vector<char> bytes;
    // The first call, with a null buffer, only reports the size; the second fills the buffer. Any
    // failure leaves bytes empty, and the throw comes after the profile is closed, so it is not
    // leaked.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    cmsCloseProfile(profile);
    if (bytes.empty()) throw EngineError("sortie PDF/A impossible : le profil de couleur sRGB ne peut pas etre ecrit");
    return bytes;
}

bool hasPdfAOutputIntent(PdfObject& catalog)
{
    const PdfObject* intents = catalog.GetIndirectKey(PdfName("OutputIntents"));
    if (intents == nullptr || !intents->IsArray()) return false;
    for (const PdfObject& entry : intents->GetArray()) {
        // Entries may be direct dictionaries or references. A reference is resolved through the
        // catalog's owner, and entries that do not resolve to a dictionary are skipped.
        const PdfObject* intent = entry.IsReference() ? catalog.GetOwner()->GetObject(entry.GetReference()) : &entry;
        if (intent == nullptr || !intent->IsDictionary()) continue;
        const PdfObject* kind = intent->GetDictionary().GetKey(PdfName("S"));
        // Only an intent whose S is GTS_PDFA1 blocks the addition; intents of other kinds are kept
        // alongside the new one.
        if (kind != nullptr && kind->IsName() && kind->GetName() == PdfName("GTS_PDFA1")) return true;
    }
    return false;
}

// An sRGB output intent, unless the document already names its PDF/A output intent (PDF/A
// allows one profile only, and the document's own may be what its colours rely on).
void addOutputIntent(PdfMemDocument& document, PdfObject& catalog)
{
    if (hasPdfAOutputIntent(catalog)) return;
    const std::vector<char> profileBytes = srgbProfile();
    PdfObject* profile = document.GetObjects().CreateObject();
    // N 3 declares three colour components, as an RGB profile has. The stream keeps the default
    // filters, unlike the metadata stream.
    profile->GetDictionary().AddKey(PdfName("N"), static_cast<pdf_int64>(3));
    profile->GetStream()->Set(profileBytes.data(), static_cast<pdf_long>(profileBytes.size()));

    PdfObject* intent = document.GetObjects().CreateObject("OutputIntent");
    PdfDictionary& entries = intent->GetDictionary();
    entries.AddKey(PdfName("S"), PdfName("GTS_PDFA1"));
    entries.AddKey(PdfName("OutputConditionIdentifier"), PdfString("sRGB IEC61966-2.1"));
    entries.AddKey(PdfName("Info"), PdfString("sRGB IEC61966-2.1"));
    entries.AddKey(PdfName("RegistryName"), PdfString("http://www.color.org"));
    entries.AddKey(PdfName("DestOutputProfile"), profile->Reference());

    // Any existing array is copied, extended and written back as a direct array under the same
    // key, so earlier intents are kept.
    PdfArray intents;
    if (PdfObject* existing = catalog.GetIndirectKey(PdfName("OutputIntents")); existing && existing->IsArray()) {
        intents = existing->GetArray();
    }
    intents.push_back(intent->Reference());
    catalog.GetDictionary().AddKey(PdfName("OutputIntents"), intents);
}

} // namespace

void addPdfAIdentification(PdfMemDocument& document)
{
    try {
        PdfObject* catalog = document.GetCatalog();
        PdfInfo* infoElement = document.GetInfo();
        // Both are needed: the Info dictionary supplies the dates and text, and the catalog
        // receives Metadata and OutputIntents.
        if (catalog == nullptr || infoElement == nullptr || infoElement->GetObject() == nullptr) {
            throw EngineError("sortie PDF/A impossible : le document n'a pas de catalogue ou de dictionnaire d'information");
        }
        PdfObject& info = *infoElement->GetObject();

        // The dates go into Info and XMP together, so that the two always agree. The
        // modification date is the one the signer has just set, or now.
        std::optional<DocumentDate> modified;
        // An unreadable ModDate falls back to now, and an unreadable CreationDate falls back to
        // the modification date.
        if (auto text = infoText(info, "ModDate")) modified = parsePdfDate(*text);
        if (!modified) modified = currentDate();
        std::optional<DocumentDate> created;
        if (auto text = infoText(info, "CreationDate")) created = parsePdfDate(*text);
        if (!created) created = modified;
        // Both entries are rewritten in the normalised form, even when they were readable, so that
        // Info and XMP spell the same instant.
        info.GetDictionary().AddKey(PdfName("CreationDate"), PdfString(created->pdf));
        info.GetDictionary().AddKey(PdfName("ModDate"), PdfString(modified->pdf));

        const std::string xmp = xmpPacket(info, *created, *modified);
        // Unfiltered, as PDF/A asks of the document's metadata stream.
        PdfObject* metadata = document.GetObjects().CreateObject("Metadata");
        metadata->GetDictionary().AddKey(PdfName("Subtype"), PdfName("XML"));
        // The empty filter list stores the XMP uncompressed.
        metadata->GetStream()->Set(xmp.data(), static_cast<pdf_long>(xmp.size()), TVecFilters());
        // Replaces any earlier Metadata reference; the previous object, if any, is no longer
        // reached from the catalog.
        catalog->GetDictionary().AddKey(PdfName("Metadata"), metadata->Reference());

        addOutputIntent(document, *catalog);
    } catch (const PdfError& error) {
        throw EngineError("sortie PDF/A impossible : " + describePdfError(error));
    }
}

} // namespace scribox
