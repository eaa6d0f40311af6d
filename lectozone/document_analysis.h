#pragma once
#include <string>

#include "lectozone/content_interpreter.h"
#include "lectozone/page_findings.h"

enum class AnalysisDepth {
    TextOnly,  // stops at the first text shown
    Complete,  // every page, every rectangle
};

// Opens the PDF and interprets the content of its pages. A file that cannot be read (missing,
// not a PDF, encrypted with a password) gives findings that are not readable and hold no page.
DocumentFindings analyseDocument(const std::string& path, AnalysisDepth depth, const AnalysisLimits& limits = {});
