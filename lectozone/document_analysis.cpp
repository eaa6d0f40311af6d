#include "lectozone/document_analysis.h"

#include <cmath>
#include <exception>

#include <podofo/podofo.h>

#include "pdf/pdf_library.h"
#include "platform/whole_file.h"

using namespace PoDoFo;

namespace {

PageFindings analysePage(DocumentContext& context, const PdfPage& page, int number, AnalysisDepth depth)
{
    PageFindings findings;
    findings.number = number;
    const PdfRect mediaBox = page.GetMediaBox();
    findings.mediaWidth = std::fabs(mediaBox.GetWidth());
    findings.mediaHeight = std::fabs(mediaBox.GetHeight());
    ContentInterpreter interpreter(context, findings);
    interpreter.interpretPage(page.GetContents(), page.GetResources(), depth == AnalysisDepth::TextOnly);
    return findings;
}

} // namespace

DocumentFindings analyseDocument(const std::string& path, AnalysisDepth depth, const AnalysisLimits& limits)
{
    quietPdfLibrary();
    DocumentFindings findings;
    PdfMemDocument document;
    try {
        // Only a regular file is read: a FIFO would block, a device never end. The library
        // opens the very file checked, whatever lies at the path by then.
        const RegularFile file(path);
        document.Load(file.reopeningPath().c_str());
    } catch (const PdfError&) {
        return findings;
    } catch (const WholeFileError&) {
        return findings;
    }
    findings.readable = true;

    DocumentContext context(document.GetObjects(), limits);
    int pageCount = 0;
    try {
        pageCount = document.GetPageCount();
    } catch (const PdfError&) {
        return findings;  // no page tree to walk
    }
    for (int index = 0; index < pageCount && !context.workExhausted(); ++index) {
        try {
            const PdfPage* page = document.GetPage(index);
            if (page == nullptr) continue;  // a broken page tree: the page keeps its number, shows nothing
            findings.pages.push_back(analysePage(context, *page, index + 1, depth));
        } catch (const PdfError&) {
            continue;
        }
        if (depth == AnalysisDepth::TextOnly && findings.pages.back().drawsText) break;
    }
    return findings;
}
