// The two exports of the page-analysis library, with C linkage.
#include <memory>
#include <string>

#include "lectozone/analysis_cache.h"
#include "lectozone/document_analysis.h"

#define LECTOZONE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// All the library keeps between calls: the analysis of the last file and the description
// last returned, which must outlive a later analysis until the next description is asked for.
struct LibraryState {
    AnalysisCache cache{[](const std::vector<unsigned char>& bytes) { return analyseDocument(bytes); }};
    std::shared_ptr<const std::string> returnedDescription;
};

LibraryState& libraryState()
{
    static LibraryState state;
    return state;
}

} // namespace

// 0 when no page of the PDF shows any text (invisible text counts as text), 1 otherwise.
// A file that cannot be read shows no text.
LECTOZONE_EXPORT int Lectozone2(const char* path)
{
    if (path == nullptr) return 0;
    return libraryState().cache.analysisOf(path).drawsText ? 1 : 0;
}

// The XML description of the rectangles drawn on the PDF's pages. The text belongs to the
// library and stays valid until the next call of this function; a file that cannot be read
// gives a document without pages.
LECTOZONE_EXPORT const char* MatchRectObjFromPDF(const char* path)
{
    LibraryState& state = libraryState();
    state.returnedDescription = state.cache.analysisOf(path != nullptr ? path : "").description;
    return state.returnedDescription->c_str();
}
