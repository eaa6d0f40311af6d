#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace PoDoFo {
class PdfObject;
class PdfVecObjects;
}

// Bounds on the work one document may cost, whatever its content. When a budget of the
// document runs out, the analysis ends with what it found so far.
struct AnalysisLimits {
    int maxFormDepth = 12;                          // forms drawn inside forms
    size_t maxTokens = 50'000'000;                  // content tokens read, forms included
    size_t maxStreamBytes = 64u << 20;              // one decoded content stream
    size_t maxDecodedBytes = 512u << 20;            // content read in the document, a form each time it is drawn
    size_t maxCachedFormBytes = 64u << 20;          // decoded forms kept for the document
    size_t maxRectanglesPerPage = 20'000;           // the last ones drawn are kept
    size_t maxSavedStates = 1'000;                  // nesting of q
};

// What stays the same for every page of one document: its objects, the limits, the work
// spent so far and the decoded content of the forms already met.
class DocumentContext {
public:
    DocumentContext(const PoDoFo::PdfVecObjects& objects, AnalysisLimits limits) : objects(objects), limits(limits) {}

    const PoDoFo::PdfVecObjects& objects;
    const AnalysisLimits limits;
    size_t tokensRead = 0;

    bool workExhausted() const { return tokensRead >= limits.maxTokens || decodedBytes_ >= limits.maxDecodedBytes; }

    // The decoded content of a page (a stream or an array of them), within what is left of
    // the budget.
    std::string pageContent(const PoDoFo::PdfObject* contents);
    // The decoded content of a form, kept for its next use while the cache has room; null
    // when nothing is left of the budget.
    std::shared_ptr<const std::string> formContent(const PoDoFo::PdfObject* form);

private:
    std::string decodedWithinBudget(const PoDoFo::PdfObject* contents);

    size_t decodedBytes_ = 0;
    size_t cachedFormBytes_ = 0;
    std::unordered_map<const PoDoFo::PdfObject*, std::shared_ptr<const std::string>> formContents_;
};
