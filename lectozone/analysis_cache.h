#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lectozone/page_findings.h"

// What the two exports answer about one file.
struct FileAnalysis {
    bool drawsText = false;
    std::shared_ptr<const std::string> description;  // the XML page description
};

// The analysis of the last file asked about. The zone search asks both exports about the same
// file one after the other: the second answer comes from the same parse and the same pass over
// the pages. The analysis is kept with the bytes it was made from and serves again only while
// the file holds exactly those bytes, so a file changed in between, even within the resolution
// of its time stamps, is analysed again.
class AnalysisCache {
public:
    using Analyser = std::function<DocumentFindings(const std::vector<unsigned char>&)>;

    explicit AnalysisCache(Analyser analyse);

    // A file that cannot be read (missing, not a regular file) shows no text and has a
    // description without pages; that answer is not kept.
    FileAnalysis analysisOf(const std::string& path);

private:
    Analyser analyse_;
    std::vector<unsigned char> bytes_;
    bool held_ = false;
    FileAnalysis analysis_;
};
