#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One token of a content stream: an operator or one of its operands.
struct ContentToken {
    enum class Kind {
        Operator,
        Number,
        Name,
        OtherOperand,  // a string, an array, a dictionary, true, false or null: not looked into
    };
    Kind kind = Kind::OtherOperand;
    std::string_view operatorName;  // Operator: its text, within the content
    double number = 0;              // Number
    std::string name;               // Name: without its '/', #xx escapes decoded
};

// Splits a content stream into operators and operands as PDF's content syntax does, in place
// and without recursion: arrays and dictionaries are skipped by counting, however deep they
// nest. Inline image data is passed over up to its EI. As with the PDF library's own parser,
// an array or a dictionary that is not well formed ends the content; a stray closing
// delimiter outside them is an operator that means nothing.
class ContentLexer {
public:
    explicit ContentLexer(std::string_view content) : content_(content) {}

    // The next token; false at the end of the content or where it stops being readable.
    bool next(ContentToken& token);

private:
    enum class Level : unsigned char { Array, DictionaryKey, DictionaryValue };

    void skipWhiteSpaceAndComments();
    std::string_view regularToken();
    void skipLiteralString();
    void skipHexString();
    bool skipComposite();
    void skipInlineImageData();

    std::string_view content_;
    size_t at_ = 0;
    bool inlineImageData_ = false;  // the operator just read was ID
    std::vector<Level> levels_;      // the arrays and dictionaries being skipped
};
