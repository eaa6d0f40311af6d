#include "lectozone/analysis_cache.h"

#include <string_view>

#include "lectozone/page_description_xml.h"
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
    std::vector<unsigned char> bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const WholeFileError&) {
        return answerFor(DocumentFindings{});
    }
    const size_t hash = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (held_ && bytes.size() == size_ && hash == hash_) return analysis_;

    held_ = false;
    analysis_ = answerFor(analyse_(bytes));
    size_ = bytes.size();
    hash_ = hash;
    held_ = true;
    return analysis_;
}
