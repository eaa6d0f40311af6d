#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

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
    DocumentContext(const PoDoFo::PdfVecObjects& objects, AnalysisLimits limits);

    const PoDoFo::PdfVecObjects& objects;
    const AnalysisLimits limits;
    size_t tokensRead = 0;

    // Content already decoded is still read while tokens are left; nothing more is decoded
    // once either budget is spent.
    bool tokensSpent() const { return tokensRead >= limits.maxTokens; }
    bool workExhausted() const { return tokensSpent() || decodedBytes_ >= limits.maxDecodedBytes; }

    // The decoded content of a page (a stream or an array of them), within what is left of
    // the budget. Valid until the next page's.
    const std::string& pageContent(const PoDoFo::PdfObject* contents);
    // The decoded content of a form drawn `depth` forms deep (from 1), kept for its next use
    // while the cache has room; null when nothing is left of the budget. Valid while the form
    // is read: a form inside it is decoded into another buffer.
    const std::string* formContent(const PoDoFo::PdfObject* form, int depth);

private:
    // Decodes into the buffer of `depth` (0 the page, then the forms by depth); buffers are
    // reused, so that content read page after page does not ask for new memory each time.
    // They all exist from the start: a buffer being read never moves.
    std::string& decodeWithinBudget(const PoDoFo::PdfObject* contents, int depth);

    size_t decodedBytes_ = 0;
    size_t cachedFormBytes_ = 0;
    std::vector<std::string> buffers_;
    std::unordered_map<const PoDoFo::PdfObject*, std::string> formContents_;
};
