#include "lectozone/document_context.h"

#include <algorithm>

#include "lectozone/stream_content.h"

DocumentContext::DocumentContext(const PoDoFo::PdfVecObjects& objects, AnalysisLimits limits)
    : objects(objects), limits(limits), buffers_(static_cast<size_t>(std::max(limits.maxFormDepth, 0)) + 1)
{
}

std::string& DocumentContext::decodeWithinBudget(const PoDoFo::PdfObject* contents, int depth)
{
    std::string& content = buffers_[static_cast<size_t>(depth)];
    const size_t left = limits.maxDecodedBytes - std::min(decodedBytes_, limits.maxDecodedBytes);
    decodeContent(contents, objects, std::min(limits.maxStreamBytes, left), content);
    decodedBytes_ += content.size();
    return content;
}

const std::string& DocumentContext::pageContent(const PoDoFo::PdfObject* contents)
{
    return decodeWithinBudget(contents, 0);
}

const std::string* DocumentContext::formContent(const PoDoFo::PdfObject* form, int depth)
{
    if (workExhausted()) return nullptr;
    const auto cached = formContents_.find(form);
    if (cached == formContents_.end()) {
        const std::string& content = decodeWithinBudget(form, depth);
        if (cachedFormBytes_ + content.size() > limits.maxCachedFormBytes) return &content;
        cachedFormBytes_ += content.size();
        return &formContents_.emplace(form, content).first->second;
    }
    const size_t left = limits.maxDecodedBytes - decodedBytes_;
    if (cached->second.size() <= left) {
        decodedBytes_ += cached->second.size();
        return &cached->second;
    }
    // Only the part that the budget allows is read; the budget is then spent.
    std::string& part = buffers_[static_cast<size_t>(depth)];
    part.assign(cached->second, 0, left);
    decodedBytes_ = limits.maxDecodedBytes;
    return &part;
}
