/*
 * Serves both exports from one analysis per file: the bytes read are kept with the answer built
 * from them, and a later call reuses that answer only while the file still holds those exact
 * bytes.
 */
#include "lectozone/analysis_cache.h"

#include "lectozone/page_description_xml.h"
#include "platform/file_comparison.h"
#include "platform/whole_file.h"

namespace {

FileAnalysis answerFor(const DocumentFindings& findings)
{
    return FileAnalysis{findings.drawsText(), std::make_shared<const std::string>(pageDescriptionXml(findings))};
}

} // namespace

AnalysisCache::AnalysisCache(Analyser analyse) : analyse_(std::move(analyse)) {}

FileAnalysis AnalysisCache::analysisOf(const std::string& path)
{
    if (held_ && fileHoldsBytes(path, bytes_)) return analysis_;
    // The old analysis is dropped before reading, so a failed read leaves nothing to be reused by
    // the next call.
    held_ = false;
    bytes_ = std::vector<unsigned char>();
    try {
        bytes_ = readWholeFile(path);
    } catch (const WholeFileError&) {
        return answerFor(DocumentFindings{});
    }
    analysis_ = answerFor(analyse_(bytes_));
    held_ = true;
    return analysis_;
}
