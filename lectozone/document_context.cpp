#include "lectozone/document_context.h"

#include <algorithm>

#include "lectozone/stream_content.h"

std::string DocumentContext::decodedWithinBudget(const PoDoFo::PdfObject* contents)
{
    const size_t left = limits.maxDecodedBytes - std::min(decodedBytes_, limits.maxDecodedBytes);
    return decodedContent(contents, objects, std::min(limits.maxStreamBytes, left));
}

std::string DocumentContext::pageContent(const PoDoFo::PdfObject* contents)
{
    std::string content = decodedWithinBudget(contents);
    decodedBytes_ += content.size();
    return content;
}

std::shared_ptr<const std::string> DocumentContext::formContent(const PoDoFo::PdfObject* form)
{
    if (workExhausted()) return nullptr;
    const size_t left = limits.maxDecodedBytes - decodedBytes_;
    const auto cached = formContents_.find(form);
    if (cached != formContents_.end()) {
        const std::shared_ptr<const std::string>& content = cached->second;
        if (content->size() <= left) {
            decodedBytes_ += content->size();
            return content;
        }
        // Only the part that the budget allows is read; the budget is then spent.
        decodedBytes_ = limits.maxDecodedBytes;
        return std::make_shared<const std::string>(*content, 0, left);
    }
    auto content = std::make_shared<const std::string>(decodedWithinBudget(form));
    decodedBytes_ += content->size();
    if (cachedFormBytes_ + content->size() <= limits.maxCachedFormBytes) {
        cachedFormBytes_ += content->size();
        formContents_.emplace(form, content);
    }
    return content;
}
