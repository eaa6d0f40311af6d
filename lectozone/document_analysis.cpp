#include "lectozone/document_analysis.h"

#include <cmath>

#include <podofo/podofo.h>

#include "lectozone/content_interpreter.h"
#include "lectozone/page_tree.h"
#include "lectozone/stream_content.h"
#include "pdf/document_loading.h"
#include "platform/whole_file.h"

using namespace PoDoFo;

namespace {

// Width and height of a MediaBox [x1 y1 x2 y2]; 0 by 0 when there is none or it is no box.
void readMediaBox(const PdfObject* box, const PdfVecObjects& objects, PageFindings& findings)
{
    if (box == nullptr || !box->IsArray() || box->GetArray().size() != 4) return;
    double corners[4];
    for (size_t i = 0; i < 4; ++i) {
        const PdfObject* value = resolved(&box->GetArray()[i], objects);
        if (value == nullptr || !(value->IsNumber() || value->IsReal())) return;
        corners[i] = value->GetReal();
    }
    findings.mediaWidth = std::fabs(corners[2] - corners[0]);
    findings.mediaHeight = std::fabs(corners[3] - corners[1]);
}

PageFindings analysePage(DocumentContext& context, const PageInTree& page, int number)
{
    PageFindings findings;
    findings.number = number;
    try {
        readMediaBox(page.mediaBox, context.objects, findings);
        ContentInterpreter interpreter(context, findings);
        interpreter.interpretPage(entry(page.page, "Contents", context.objects), page.resources);
    } catch (const PdfError&) {
        // A damaged object of the page: what was found before stands.
    }
    return findings;
}

} // namespace

DocumentFindings analyseDocument(const std::vector<unsigned char>& bytes, const AnalysisLimits& limits)
{
    DocumentFindings findings;
    std::unique_ptr<PdfMemDocument> document;
    std::vector<PageInTree> pages;
    try {
        document = loadDocumentOverBytes(bytes, false);
        const PdfObject* catalog = document->GetCatalog();
        pages = pagesInOrder(entry(catalog, "Pages", document->GetObjects()), document->GetObjects());
    } catch (const PdfError&) {
        return findings;
    } catch (const WholeFileError&) {
        return findings;
    }
    findings.readable = true;

    DocumentContext context(document->GetObjects(), limits);
    for (size_t index = 0; index < pages.size() && !context.workExhausted(); ++index) {
        findings.pages.push_back(analysePage(context, pages[index], static_cast<int>(index) + 1));
    }
    return findings;
}

DocumentFindings analyseFile(const std::string& path, const AnalysisLimits& limits)
{
    std::vector<unsigned char> bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const WholeFileError&) {
        return DocumentFindings{};
    }
    return analyseDocument(bytes, limits);
}
