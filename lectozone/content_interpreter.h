#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "lectozone/affine_matrix.h"
#include "lectozone/fill_colour.h"
#include "lectozone/page_findings.h"

namespace PoDoFo {
class PdfObject;
class PdfVariant;
class PdfVecObjects;
}

// Bounds on the work one document may cost, whatever its content.
struct AnalysisLimits {
    int maxFormDepth = 12;                          // forms drawn inside forms
    size_t maxTokens = 50'000'000;                  // content tokens read, forms included
    size_t maxStreamBytes = 64u << 20;              // one decoded content stream
    size_t maxRectanglesPerPage = 20'000;           // the last ones drawn are kept
    size_t maxSavedStates = 1'000;                  // nesting of q
};

// What stays the same for every page of one document: its objects, the limits, the work
// spent so far and the decoded content of the forms already met.
struct DocumentContext {
    DocumentContext(const PoDoFo::PdfVecObjects& objects, AnalysisLimits limits) : objects(objects), limits(limits) {}
    const PoDoFo::PdfVecObjects& objects;
    AnalysisLimits limits;
    size_t tokensRead = 0;
    std::unordered_map<const PoDoFo::PdfObject*, std::string> formContents;
    bool workExhausted() const { return tokensRead >= limits.maxTokens; }
};

// Runs the content of one page through a graphics state and records the text it shows and the
// rectangles it fills or strokes, in the page's default user space.
class ContentInterpreter {
public:
    ContentInterpreter(DocumentContext& document, PageFindings& findings);
    ~ContentInterpreter();

    // stopAtText: end as soon as the page is known to show text.
    void interpretPage(const PoDoFo::PdfObject* contents, const PoDoFo::PdfObject* resources, bool stopAtText);

private:
    struct GraphicsState {
        AffineMatrix ctm;
        ColourSpace fillSpace = ColourSpace::Gray;
        std::string fillColour = "#000000";
    };
    struct Subpath {
        std::vector<Point> points;  // device points, in the page's default user space
        bool closed = false;
        bool curved = false;
    };

    void interpretContent(const std::string& content, const PoDoFo::PdfObject* resources, int formDepth);
    void execute(const char* keyword, const PoDoFo::PdfObject* resources, int formDepth);

    // Operators by their job.
    void moveTo(Point user);
    void lineTo(Point user);
    void curveTo(Point endUser);
    void closeSubpath();
    void appendRectangle(double x, double y, double width, double height);
    void paintPath(bool fill, bool stroke);
    void setFillSpace(const PoDoFo::PdfObject* resources);
    void setFillComponents(ColourSpace space, size_t count);
    void drawXObject(const PoDoFo::PdfObject* resources, int formDepth);
    void saveState();
    void restoreState();

    void record(const Subpath& subpath, bool fill, bool stroke);
    bool operandsAreNumbers(size_t count) const;
    double number(size_t fromTop) const;

    DocumentContext& document_;
    PageFindings& findings_;
    bool stopAtText_ = false;
    GraphicsState state_;
    std::vector<GraphicsState> savedStates_;
    size_t unsavedStates_ = 0;  // q beyond the nesting limit, matched by their Q
    std::vector<Subpath> path_;
    Point currentPoint_;
    std::vector<PoDoFo::PdfVariant> operands_;
    std::vector<const PoDoFo::PdfObject*> formsInProgress_;
};
