#pragma once
#include <string>
#include <vector>

#include "lectozone/document_context.h"
#include "lectozone/page_findings.h"

// Parses the PDF held in `bytes` and interprets the content of its pages, every page and every
// rectangle. Bytes that cannot be read as a PDF (not a PDF, damaged beyond repair, encrypted
// with a password) give findings that are not readable and hold no page.
DocumentFindings analyseDocument(const std::vector<unsigned char>& bytes, const AnalysisLimits& limits = {});

// The same for the file at `path`, read whole first; a file that cannot be read (missing, not
// a regular file) gives findings that are not readable.
DocumentFindings analyseFile(const std::string& path, const AnalysisLimits& limits = {});
