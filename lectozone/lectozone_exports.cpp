// The two exports of the page-analysis library, with C linkage.
#include <string>

#include "lectozone/document_analysis.h"
#include "lectozone/page_description_xml.h"

#define LECTOZONE_EXPORT extern "C" __attribute__((visibility("default")))

// 0 when no page of the PDF shows any text (invisible text counts as text), 1 otherwise.
// A file that cannot be read shows no text.
LECTOZONE_EXPORT int Lectozone2(const char* path)
{
    if (path == nullptr) return 0;
    return analyseDocument(path, AnalysisDepth::TextOnly).drawsText() ? 1 : 0;
}

// The XML description of the rectangles drawn on the PDF's pages. The text belongs to the
// library and stays valid until the next call; a file that cannot be read gives a document
// without pages.
LECTOZONE_EXPORT const char* MatchRectObjFromPDF(const char* path)
{
    static std::string description;
    description = pageDescriptionXml(path != nullptr ? analyseDocument(path, AnalysisDepth::Complete)
                                                      : DocumentFindings{});
    return description.c_str();
}
