#include "pdf/nesting_scan.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isWhiteSpace(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool isDelimiter(unsigned char c)
{
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': return true;
    default: return false;
    }
}

bool isRegular(unsigned char c) { return !isWhiteSpace(c) && !isDelimiter(c); }

bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The first byte of a token that may still turn out to be a value.
bool mayStartValue(char c) { return isNumberStart(c) || c == 'R' || c == 'n' || c == 't' || c == 'f'; }

// The first '<' or '[' from `at` on, or `end`. Most bytes of a document are stream data
// passed over here, sixteen at a time where the processor allows.
const unsigned char* nextOpening(const unsigned char* at, const unsigned char* end)
{
#ifdef __SSE2__
    const __m128i angle = _mm_set1_epi8('<');
    const __m128i square = _mm_set1_epi8('[');
    while (end - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, angle), _mm_cmpeq_epi8(block, square)));
        if (found != 0) return at + __builtin_ctz(static_cast<unsigned>(found));
        at += 16;
    }
#endif
    while (at < end && *at != '<' && *at != '[') ++at;
    return at;
}

} // namespace

NestingScan::NestingScan(int limit) : limit_(limit) {}

bool NestingScan::idle() const
{
    return normal_ == 0 && hexString_ == 0 && comment_ == 0 && strings_.empty() && run_ == 0;
}

void NestingScan::feed(const char* bytes, size_t size)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = at + size;
    while (at < end && !tooDeep()) {
        if (idle()) {
            // Nothing is nested anywhere: only an opening bracket can change that.
            const unsigned char* next = nextOpening(at, end);
            offset_ += static_cast<uint64_t>(next - at);
            at = next;
            if (at == end) break;
        }
        const unsigned char c = *at;
        if (run_ != 0 && c != run_) endRun();
        if (c == '<' || c == '>') {
            if (run_ == 0) {
                // A delimiter for a parse between tokens; only escaped or skipped inside strings.
                if (normal_ > 0) endToken();
                escaped_ = false;
                run_ = static_cast<char>(c);
                runStart_ = offset_;
                runLength_ = 0;
            }
            ++runLength_;
        } else {
            step(c);
        }
        ++offset_;
        ++at;
    }
}

void NestingScan::finish()
{
    if (run_ != 0) endRun();
}

void NestingScan::open(int depth, uint64_t at)
{
    if (depth > limit_) {
        if (tooDeepAt_ == notFound) tooDeepAt_ = at;
        depth = limit_ + 1;
    }
    normal_ = depth;
}

void NestingScan::endRun()
{
    const uint64_t length = runLength_;
    if (run_ == '<') {
        // A parse between tokens where the run starts pairs the '<' from the first one; one
        // that starts on the second pairs them from there. An odd '<' left over opens a
        // hexadecimal string. Later starts do no better than one of these two.
        int between = 0;
        int inHex = hexString_;
        auto land = [&](uint64_t depth, uint64_t runPart) {
            const int bounded = static_cast<int>(std::min<uint64_t>(depth, static_cast<uint64_t>(limit_) + 1));
            if (runPart % 2 != 0) inHex = std::max(inHex, bounded);
            else between = std::max(between, bounded);
        };
        const uint64_t fromStart = static_cast<uint64_t>(normal_) + length / 2;
        if (fromStart > static_cast<uint64_t>(limit_) && tooDeepAt_ == notFound) tooDeepAt_ = runStart_;
        land(fromStart, length);
        if (length >= 2) land((length - 1) / 2, length - 1);
        normal_ = between;
        hexString_ = inHex;
    } else {
        // ">>" closes; a lone '>' is taken as harmless. A hexadecimal string ends at the first '>'.
        const auto closed = [](int depth, uint64_t closes) {
            return closes >= static_cast<uint64_t>(depth) ? 0 : depth - static_cast<int>(closes);
        };
        normal_ = closed(normal_, length / 2);
        if (hexString_ > 0) normal_ = std::max(normal_, closed(hexString_, (length - 1) / 2));
        hexString_ = 0;
    }
    token_ = Token::None;
    run_ = 0;
}

void NestingScan::endToken()
{
    if (token_ == Token::Other) {
        // Only numbers (the generation number of a reference may carry letters after its
        // digits), the R of a reference, null, true and false are values; the library reads
        // the last three by their first letters.
        const char first = tokenStart_[0];
        const bool value = isNumberStart(first) || first == 'R' ||
                           (tokenLength_ >= 4 && std::equal(tokenStart_, tokenStart_ + 4, "null")) ||
                           (tokenLength_ >= 4 && std::equal(tokenStart_, tokenStart_ + 4, "true")) ||
                           (tokenLength_ >= 5 && std::equal(tokenStart_, tokenStart_ + 5, "false"));
        if (!value) normal_ = 0;
    }
    token_ = Token::None;
    tokenLength_ = 0;
}

void NestingScan::enterString(int depth)
{
    // Every parse already in a string is one '(' deeper; the newcomer is at the end.
    if (!strings_.empty() && strings_.back().first == depth) {
        ++strings_.back().second;
    } else {
        strings_.emplace_back(depth, 1);
    }
    if (depth > 0) ++nestedStrings_;
}

void NestingScan::leaveString()
{
    auto& last = strings_.back();
    const int depth = last.first;
    if (--last.second == 0) strings_.pop_back();
    if (depth > 0) {
        normal_ = std::max(normal_, depth);
        --nestedStrings_;
    }
    if (nestedStrings_ == 0) {
        strings_.clear();  // what is left holds no nested parse
        escaped_ = false;
    }
}

void NestingScan::step(unsigned char c)
{
    // Parses in a literal string: '\' escapes the next byte; parentheses balance.
    bool deeperString = false;
    bool leaving = false;
    if (!strings_.empty()) {
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '(') {
            deeperString = true;
        } else if (c == ')') {
            leaving = true;
        }
    }

    // A parse between tokens or inside one.
    int entering = 0;       // depth of the parse that starts a string here
    bool startsString = false;
    if (normal_ > 0) {
        if (isRegular(c)) {
            if (token_ == Token::None) token_ = Token::Other;
            if (token_ == Token::Other && tokenLength_ < 5) tokenStart_[tokenLength_++] = static_cast<char>(c);
            // Most tokens of binary data are settled by their first byte: the parse ends there,
            // and the scan goes back to skipping.
            if (token_ == Token::Other && tokenLength_ == 1 && !mayStartValue(tokenStart_[0])) endToken();
        } else {
            endToken();
            switch (c) {
            case '(':
                startsString = normal_ > 0;
                entering = normal_;
                normal_ = 0;
                break;
            case ')': normal_ = 0; break;  // no value starts with ')'
            case '%':
                comment_ = std::max(comment_, normal_);
                normal_ = 0;
                break;
            case '[': open(normal_ + 1, offset_); break;
            case ']':
                if (normal_ > 0) --normal_;
                break;
            case '/': token_ = Token::Name; break;
            default: break;
            }
        }
    } else if (c == '[') {
        token_ = Token::None;
        open(1, offset_);
    }

    // The string parses move after the others have read the byte, so that a parse that just
    // entered a string does not read its opening parenthesis twice.
    if (deeperString) {
        enterString(entering);
    } else if (startsString) {
        // The existing string parses did not move (escaped '('): the newcomer joins the last.
        if (!strings_.empty() && strings_.back().first < entering) {
            auto& last = strings_.back();
            if (last.first > 0) --nestedStrings_;
            if (--last.second == 0) strings_.pop_back();
            enterString(entering);
        } else if (strings_.empty()) {
            enterString(entering);
        }
    }
    if (leaving) {
        leaveString();
        token_ = Token::None;
    }
    if (comment_ > 0 && (c == '\r' || c == '\n')) {
        // The line end ends the comment and any token before it.
        normal_ = std::max(normal_, comment_);
        comment_ = 0;
        token_ = Token::None;
    }
}

uint64_t firstTooDeepOffset(const char* bytes, size_t size, int limit)
{
    NestingScan scan(limit);
    scan.feed(bytes, size);
    scan.finish();
    return scan.tooDeepAt();
}
