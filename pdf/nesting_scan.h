#pragma once
// How deep arrays and dictionaries could nest when the PDF library parses some bytes.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The PDF library parses nested arrays and dictionaries recursively, and copies every nested
// level into the one around it: its time grows faster than the square of the nesting, a few
// thousand levels take minutes and a hundred thousand overflow the stack. Real documents
// nest a handful of levels; widely used viewers stop at this one.
constexpr int maximumPdfNesting = 64;

// Reads PDF syntax in pieces and finds the first byte at which a parse could go deeper than
// `limit` levels of arrays and dictionaries. The library starts parsing wherever a
// cross-reference entry or an object stream's table points, so every byte is taken as a
// possible start, and every lexical state in which a parse could be there (between tokens, in
// a literal or hexadecimal string, in a comment) is followed at once, each with the deepest
// nesting a parse could have in it. The answer errs only towards deeper: a parse that could
// not go on (a token that is not a PDF value, a stray closing parenthesis) stops counting,
// which keeps binary stream data from adding up.
class NestingScan {
public:
    explicit NestingScan(int limit = maximumPdfNesting);

    void feed(const char* bytes, size_t size);
    // The end of the bytes: settles what the last byte left open.
    void finish();

    bool tooDeep() const { return tooDeepAt_ != notFound; }
    // Offset, from the first byte fed, of the opening bracket that went too deep (or of the
    // first of a run of '<' in which that happened).
    uint64_t tooDeepAt() const { return tooDeepAt_; }

    static constexpr uint64_t notFound = UINT64_MAX;

private:
    enum class Token { None, Name, Other };

    bool idle() const;
    void step(unsigned char c);
    void endToken();
    void endRun();
    void open(int depth, uint64_t at);
    void enterString(int depth);
    void leaveString();

    int limit_;
    uint64_t offset_ = 0;
    uint64_t tooDeepAt_ = notFound;

    // Between tokens or inside one: the deepest parse there, 0 when none is nested (a parse
    // that starts at the next byte is always possible and nests nothing).
    int normal_ = 0;
    Token token_ = Token::None;
    char tokenStart_[5] = {};
    int tokenLength_ = 0;

    // Parses inside literal strings, by how many unbalanced '(' each has seen: the last entry
    // is the one that the next ')' ends. Runs of equal depth are stored as (depth, count).
    std::vector<std::pair<int, uint64_t>> strings_;
    int nestedStrings_ = 0;  // entries with a depth above 0
    bool escaped_ = false;   // the next byte is escaped for every parse in a string

    int hexString_ = 0;  // the deepest parse inside a hexadecimal string
    int comment_ = 0;    // the deepest parse inside a comment

    // A run of '<' or '>' is taken whole: "<<" and ">>" pair up from where a parse starts.
    char run_ = 0;
    uint64_t runLength_ = 0;
    uint64_t runStart_ = 0;
};

// The offset of the first byte of `bytes` at which a parse could nest deeper than the limit,
// or NestingScan::notFound.
uint64_t firstTooDeepOffset(const char* bytes, size_t size, int limit = maximumPdfNesting);
