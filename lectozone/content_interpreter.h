#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lectozone/affine_matrix.h"
#include "lectozone/content_lexer.h"
#include "lectozone/document_context.h"
#include "lectozone/fill_colour.h"
#include "lectozone/page_findings.h"

namespace PoDoFo {
class PdfObject;
class PdfVecObjects;
}

// Runs the content of one page through a graphics state and records the text it shows and the
// rectangles it fills or strokes, in the page's default user space.
class ContentInterpreter {
public:
    ContentInterpreter(DocumentContext& document, PageFindings& findings);
    ~ContentInterpreter();

    void interpretPage(const PoDoFo::PdfObject* contents, const PoDoFo::PdfObject* resources);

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
    void execute(std::string_view keyword, const PoDoFo::PdfObject* resources, int formDepth);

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
    GraphicsState state_;
    std::vector<GraphicsState> savedStates_;
    size_t unsavedStates_ = 0;  // q beyond the nesting limit, matched by their Q
    std::vector<Subpath> path_;
    Point currentPoint_;
    std::vector<ContentToken> operands_;
    std::vector<const PoDoFo::PdfObject*> formsInProgress_;
};
