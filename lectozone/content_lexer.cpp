#include "lectozone/content_lexer.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

enum CharClass : unsigned char { Regular, WhiteSpace, Delimiter };

constexpr std::array<unsigned char, 256> charClasses()
{
    std::array<unsigned char, 256> classes{};
    for (const char c : {'\0', '\t', '\n', '\f', '\r', ' '}) classes[static_cast<unsigned char>(c)] = WhiteSpace;
    for (const char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) classes[static_cast<unsigned char>(c)] = Delimiter;
    return classes;
}

constexpr std::array<unsigned char, 256> classes = charClasses();

bool isNumeric(std::string_view text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
    }
    return true;
}

// The value of a numeric token, read as far as it makes a number ("1.5.2" is 1.5, "-" is 0),
// rounded as the PDF library's parser rounds it.
double numberOf(std::string_view text)
{
    const char* begin = text.data();
    const char* const end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    std::from_chars(begin, end, value);
    return value;
}

// true, false and null are recognised by their first letters, as the PDF library does.
bool isKeywordValue(std::string_view text)
{
    return text.substr(0, 4) == "true" || text.substr(0, 5) == "false" || text.substr(0, 4) == "null";
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decodedName(std::string_view text)
{
    std::string name;
    name.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            name += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            name += text[i];
        }
    }
    return name;
}

} // namespace

void ContentLexer::skipWhiteSpaceAndComments()
{
    while (at_ < content_.size()) {
        const unsigned char c = static_cast<unsigned char>(content_[at_]);
        if (classes[c] == WhiteSpace) {
            ++at_;
        } else if (c == '%') {
            while (at_ < content_.size() && content_[at_] != '\r' && content_[at_] != '\n') ++at_;
        } else {
            return;
        }
    }
}

std::string_view ContentLexer::regularToken()
{
    const size_t start = at_;
    while (at_ < content_.size() && classes[static_cast<unsigned char>(content_[at_])] == Regular) ++at_;
    return content_.substr(start, at_ - start);
}

void ContentLexer::skipLiteralString()
{
    // From after the '('; parentheses balance unless escaped. An unended string runs to the end.
    int open = 1;
    while (at_ < content_.size()) {
        const char c = content_[at_++];
        if (c == '\\') {
            ++at_;
        } else if (c == '(') {
            ++open;
        } else if (c == ')' && --open == 0) {
            return;
        }
    }
    at_ = content_.size();
}

void ContentLexer::skipHexString()
{
    // From after the '<' up to the next '>'.
    const size_t end = content_.find('>', at_);
    at_ = end == std::string_view::npos ? content_.size() : end + 1;
}

bool ContentLexer::skipComposite()
{
    // At the opening "[" or "<<". Keys of a dictionary are names; a value or an element is a
    // number, a name, a string, true, false, null, the R of a reference or a nested array or
    // dictionary. Anything else, or the end of the content, makes it malformed.
    levels_.clear();
    auto valueDone = [&] {
        if (!levels_.empty() && levels_.back() == Level::DictionaryValue) levels_.back() = Level::DictionaryKey;
    };
    do {
        skipWhiteSpaceAndComments();
        if (at_ >= content_.size()) return false;
        const char c = content_[at_];
        const bool doubled = at_ + 1 < content_.size() && content_[at_ + 1] == c;
        const Level level = levels_.empty() ? Level::DictionaryValue : levels_.back();
        if (c == '[') {
            ++at_;
            levels_.push_back(Level::Array);
        } else if (c == '<' && doubled) {
            at_ += 2;
            levels_.push_back(Level::DictionaryKey);
        } else if (c == ']' && level == Level::Array) {
            ++at_;
            levels_.pop_back();
            valueDone();
        } else if (c == '>' && doubled && level == Level::DictionaryKey) {
            at_ += 2;
            levels_.pop_back();
            valueDone();
        } else if (c == '/') {
            ++at_;
            regularToken();
            if (level == Level::DictionaryKey) levels_.back() = Level::DictionaryValue;
            else valueDone();
        } else if (level == Level::DictionaryKey) {
            return false;
        } else if (c == '(') {
            ++at_;
            skipLiteralString();
            valueDone();
        } else if (c == '<') {
            ++at_;
            skipHexString();
            valueDone();
        } else if (classes[static_cast<unsigned char>(c)] == Regular) {
            const std::string_view token = regularToken();
            if (!isNumeric(token) && !isKeywordValue(token) && token != "R") return false;
            valueDone();
        } else {
            return false;
        }
    } while (!levels_.empty());
    return true;
}

void ContentLexer::skipInlineImageData()
{
    // One white-space byte follows ID; the data ends before an "EI" followed by white space or
    // by the end of the content.
    if (at_ < content_.size() && classes[static_cast<unsigned char>(content_[at_])] == WhiteSpace) ++at_;
    while (at_ < content_.size()) {
        const void* found = std::memchr(content_.data() + at_, 'E', content_.size() - at_);
        if (found == nullptr) break;
        const size_t e = static_cast<size_t>(static_cast<const char*>(found) - content_.data());
        if (e + 1 < content_.size() && content_[e + 1] == 'I' &&
            (e + 2 == content_.size() || classes[static_cast<unsigned char>(content_[e + 2])] == WhiteSpace)) {
            at_ = e;
            return;
        }
        at_ = e + 1;
    }
    at_ = content_.size();
}

bool ContentLexer::next(ContentToken& token)
{
    if (inlineImageData_) {
        inlineImageData_ = false;
        skipInlineImageData();
    }
    skipWhiteSpaceAndComments();
    if (at_ >= content_.size()) return false;

    const char c = content_[at_];
    const bool doubled = at_ + 1 < content_.size() && content_[at_ + 1] == c;
    token.kind = ContentToken::Kind::OtherOperand;
    switch (c) {
    case '/':
        ++at_;
        token.kind = ContentToken::Kind::Name;
        token.name = decodedName(regularToken());
        return true;
    case '(':
        ++at_;
        skipLiteralString();
        return true;
    case '<':
        if (doubled) return skipComposite();
        ++at_;
        skipHexString();
        return true;
    case '[':
        return skipComposite();
    case ')': case ']': case '>': case '{': case '}': {
        const size_t length = c == '>' && doubled ? 2 : 1;
        token.kind = ContentToken::Kind::Operator;
        token.operatorName = content_.substr(at_, length);
        at_ += length;
        return true;
    }
    default:
        break;
    }

    const std::string_view text = regularToken();
    if (isNumeric(text)) {
        token.kind = ContentToken::Kind::Number;
        token.number = numberOf(text);
    } else if (!isKeywordValue(text)) {
        token.kind = ContentToken::Kind::Operator;
        token.operatorName = text;
        inlineImageData_ = text == "ID";
    }
    return true;
}
