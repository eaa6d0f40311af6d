/*
 * Walks a content stream token by token and records findings into PageFindings: whether any text
 * is shown, and which straight-edged closed subpaths trace a rectangle, with their fill colour.
 * Operands pile up until an operator arrives. execute looks the operator up in a fixed table and
 * acts on the topmost operands, then the pile is cleared. Points pass through the current matrix
 * as they are added, so findings are in the page's default user space. Forms drawn by Do are
 * interpreted recursively with their own matrix and resources, while the outer graphics state,
 * saved states and path are set aside and put back afterwards. A token count kept on the
 * DocumentContext can stop the interpretation of any stream once it is spent.
 */
#include "lectozone/content_interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <podofo/podofo.h>

#include "lectozone/content_lexer.h"
#include "lectozone/rectangle_outline.h"
#include "lectozone/stream_content.h"

using namespace PoDoFo;

namespace {

// The operators the analysis acts on; every other one only clears its operands.
enum class Operator {
    Save, Restore, Concat,
    MoveTo, LineTo, CurveTo, CurveToV, CurveToY, Close, Rectangle,
    Fill, FillStroke, CloseFillStroke, Stroke, CloseStroke, EndPath,
    FillGray, FillRgb, FillCmyk, FillSpace, FillComponents,
    ShowText, DrawXObject,
};

// Built on the first call only. Keys are string_views over literals, so a lookup allocates
// nothing. Fill rules do not matter here: f, F and f* all map to Fill.
const std::unordered_map<std::string_view, Operator>& operatorTable()
{
    static const std::unordered_map<std::string_view, Operator> table = {
        {"q", Operator::Save},        {"Q", Operator::Restore},          {"cm", Operator::Concat},
        {"m", Operator::MoveTo},      {"l", Operator::LineTo},           {"c", Operator::CurveTo},
        {"v", Operator::CurveToV},    {"y", Operator::CurveToY},         {"h", Operator::Close},
        {"re", Operator::Rectangle},  {"f", Operator::Fill},             {"F", Operator::Fill},
        {"f*", Operator::Fill},       {"B", Operator::FillStroke},       {"B*", Operator::FillStroke},
        {"b", Operator::CloseFillStroke}, {"b*", Operator::CloseFillStroke}, {"S", Operator::Stroke},
        {"s", Operator::CloseStroke}, {"n", Operator::EndPath},          {"g", Operator::FillGray},
        {"rg", Operator::FillRgb},    {"k", Operator::FillCmyk},         {"cs", Operator::FillSpace},
        {"sc", Operator::FillComponents}, {"scn", Operator::FillComponents}, {"Tj", Operator::ShowText},
        {"TJ", Operator::ShowText},   {"'", Operator::ShowText},         {"\"", Operator::ShowText},
        {"Do", Operator::DrawXObject},
    };
    return table;
}

// The operands form a sliding window: a 65th operand drops the oldest one, so an operator still
// finds its own operands at the top.
constexpr size_t maxOperands = 64;  // no operator takes more; older ones are dropped

// Calibrated spaces count as their device family. Every other name is Other, and the caller then
// looks it up in the resources.
ColourSpace spaceOfName(const std::string& name)
{
    if (name == "DeviceGray" || name == "G" || name == "CalGray") return ColourSpace::Gray;
    if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB") return ColourSpace::Rgb;
    if (name == "DeviceCMYK" || name == "CMYK") return ColourSpace::Cmyk;
    return ColourSpace::Other;
}

// A colour space as named in the resources: a device name, or an ICC-based space read by its
// number of components.
ColourSpace spaceOfObject(const PdfObject* space, const PdfVecObjects& objects)
{
    // Anything not understood comes back as Other: an absent object, an empty array, a family that
    // is not a name, or an ICC profile without a numeric N.
    if (space == nullptr) return ColourSpace::Other;
    if (space->IsName()) return spaceOfName(space->GetName().GetName());
    if (!space->IsArray() || space->GetArray().empty()) return ColourSpace::Other;
    const PdfObject* family = resolved(&space->GetArray()[0], objects);
    if (family == nullptr || !family->IsName()) return ColourSpace::Other;
    const std::string familyName = family->GetName().GetName();
    if (familyName == "ICCBased" && space->GetArray().size() > 1) {
        const PdfObject* profile = resolved(&space->GetArray()[1], objects);
        const PdfObject* count = entry(profile, "N", objects);
        if (count == nullptr || !count->IsNumber()) return ColourSpace::Other;
        // The profile's component count picks the family: N 1 gives Gray, 3 gives Rgb, 4 gives
        // Cmyk.
        switch (count->GetNumber()) {
        case 1: return ColourSpace::Gray;
        case 3: return ColourSpace::Rgb;
        case 4: return ColourSpace::Cmyk;
        default: return ColourSpace::Other;
        }
    }
    // Arrays that are not ICCBased, such as a CalRGB array, are classed by the name of their
    // family.
    return spaceOfName(familyName);
}

} // namespace

ContentInterpreter::ContentInterpreter(DocumentContext& document, PageFindings& findings)
    : document_(document), findings_(findings)
{
}

ContentInterpreter::~ContentInterpreter() = default;

void ContentInterpreter::interpretPage(const PdfObject* contents, const PdfObject* resources)
{
    // Page content starts at form depth 0. Only forms nested inside it raise the depth.
    interpretContent(document_.pageContent(contents), resources, 0);
}

void ContentInterpreter::interpretContent(const std::string& content, const PdfObject* resources, int formDepth)
{
    // Clearing the operands at both ends does no harm to nested forms, because the outer content
    // clears its operands right after the Do that started the form.
    operands_.clear();
    try {
        ContentLexer lexer(content);
        ContentToken token;
        // Every token counts against the document's budget, operand or operator, and that includes
        // tokens inside forms. Once the budget is spent, this stream stops and so does every later
        // one.
        while (!document_.tokensSpent() && lexer.next(token)) {
            ++document_.tokensRead;
            if (token.kind == ContentToken::Kind::Operator) {
                execute(token.operatorName, resources, formDepth);
                operands_.clear();
            } else {
                if (operands_.size() == maxOperands) operands_.erase(operands_.begin());
                operands_.push_back(std::move(token));
            }
        }
    } catch (const PdfError&) {
        // A damaged object that the content uses: what it drew before the fault stands.
    }
    operands_.clear();
}

void ContentInterpreter::execute(std::string_view keyword, const PdfObject* resources, int formDepth)
{
    // Keywords that are not in the table, such as text positioning or line width, do nothing here.
    // Their operands are cleared by the caller.
    const auto found = operatorTable().find(keyword);
    if (found == operatorTable().end()) return;

    switch (found->second) {
    case Operator::Save: saveState(); break;
    case Operator::Restore: restoreState(); break;
    case Operator::Concat:
        // An operator with too few operands, or with operands that are not numbers, is ignored.
        // number(0) is the topmost operand, so "1 0 0 1 40 800 cm" gives a=1, b=0, c=0, d=1, e=40,
        // f=800. The new matrix applies before the old CTM.
        if (operandsAreNumbers(6)) {
            const AffineMatrix m{number(5), number(4), number(3), number(2), number(1), number(0)};
            state_.ctm = m.then(state_.ctm);
        }
        break;
    case Operator::MoveTo:
        if (operandsAreNumbers(2)) moveTo({number(1), number(0)});
        break;
    case Operator::LineTo:
        if (operandsAreNumbers(2)) lineTo({number(1), number(0)});
        break;
    case Operator::CurveTo:
        // Only the end point of a curve is kept. The control points are skipped, and the subpath
        // is flagged as curved, which stops it from ever being recorded.
        if (operandsAreNumbers(6)) curveTo({number(1), number(0)});
        break;
    case Operator::CurveToV:
    case Operator::CurveToY:
        if (operandsAreNumbers(4)) curveTo({number(1), number(0)});
        break;
    case Operator::Close: closeSubpath(); break;
    case Operator::Rectangle:
        // For "x y w h re", number(3) is x and number(0) is h.
        if (operandsAreNumbers(4)) appendRectangle(number(3), number(2), number(1), number(0));
        break;
    case Operator::Fill: paintPath(true, false); break;
    case Operator::FillStroke: paintPath(true, true); break;
    // b and b* close the subpath before painting. B does not close it, but record treats every
    // filled subpath as closed anyway.
    case Operator::CloseFillStroke: closeSubpath(); paintPath(true, true); break;
    case Operator::Stroke: paintPath(false, true); break;
    case Operator::CloseStroke: closeSubpath(); paintPath(false, true); break;
    // n paints nothing. It only discards the path under construction.
    case Operator::EndPath: paintPath(false, false); break;
    // g, rg and k set the fill space as well as the colour. They take 1, 3 and 4 operands.
    case Operator::FillGray: setFillComponents(ColourSpace::Gray, 1); break;
    case Operator::FillRgb: setFillComponents(ColourSpace::Rgb, 3); break;
    case Operator::FillCmyk: setFillComponents(ColourSpace::Cmyk, 4); break;
    case Operator::FillSpace: setFillSpace(resources); break;
    // sc and scn use the component count of the current fill space. Under Other, the colour falls
    // back to that space's initial text.
    case Operator::FillComponents: setFillComponents(state_.fillSpace, componentCount(state_.fillSpace)); break;
    // Any text-showing operator marks the page, whatever string it shows.
    case Operator::ShowText: findings_.drawsText = true; break;
    case Operator::DrawXObject: drawXObject(resources, formDepth); break;
    }
}

bool ContentInterpreter::operandsAreNumbers(size_t count) const
{
    // Only the topmost `count` operands are checked. Older operands left in the window are
    // ignored, so "/X 1 2 m" still moves to (1, 2).
    if (operands_.size() < count) return false;
    for (size_t i = operands_.size() - count; i < operands_.size(); ++i) {
        if (operands_[i].kind != ContentToken::Kind::Number) return false;
    }
    return true;
}

double ContentInterpreter::number(size_t fromTop) const
{
    // fromTop 0 is the operand pushed last. Callers check operandsAreNumbers first, which keeps
    // the index inside the window.
    return operands_[operands_.size() - 1 - fromTop].number;
}

// Path construction. Points are taken into the page's default user space as they come.

void ContentInterpreter::moveTo(Point user)
{
    // m always opens a new subpath, even when the previous one holds only its start point.
    currentPoint_ = state_.ctm.apply(user);
    path_.push_back(Subpath{{currentPoint_}, false, false});
}

void ContentInterpreter::lineTo(Point user)
{
    // A line with no open subpath, or after h, starts a new subpath at the current point. After h,
    // that point is the start of the closed subpath.
    if (path_.empty() || path_.back().closed) path_.push_back(Subpath{{currentPoint_}, false, false});
    currentPoint_ = state_.ctm.apply(user);
    path_.back().points.push_back(currentPoint_);
}

void ContentInterpreter::curveTo(Point endUser)
{
    // A curve advances the current point to its end, just as a line does.
    lineTo(endUser);
    path_.back().curved = true;
}

void ContentInterpreter::closeSubpath()
{
    // Closing a missing or already closed subpath does nothing. Otherwise the current point
    // returns to the subpath's start.
    if (path_.empty() || path_.back().closed) return;
    path_.back().closed = true;
    currentPoint_ = path_.back().points.front();
}

void ContentInterpreter::appendRectangle(double x, double y, double width, double height)
{
    const AffineMatrix& ctm = state_.ctm;
    // Each corner is transformed on its own, so a rotated or skewed matrix turns the four corners
    // into a tilted quadrilateral.
    path_.push_back(Subpath{{ctm.apply({x, y}), ctm.apply({x + width, y}), ctm.apply({x + width, y + height}),
                             ctm.apply({x, y + height})},
                            true, false});
    currentPoint_ = path_.back().points.front();
}

void ContentInterpreter::paintPath(bool fill, bool stroke)
{
    // Every subpath of the path is recorded. The path is then emptied, whether it was painted or
    // not.
    if (fill || stroke) {
        for (const Subpath& subpath : path_) record(subpath, fill, stroke);
    }
    path_.clear();
}

// A subpath of straight segments whose outline is a rectangle along the page's axes. A fill
// closes every subpath; a stroke draws the whole outline only of one closed by h or brought
// back to its start.
void ContentInterpreter::record(const Subpath& subpath, bool fill, bool stroke)
{
    // A stroke counts as closed when the subpath ends where it started. For example, 0 0 m 10 0 l
    // 10 5 l 0 5 l 0 0 l S counts even without h.
    if (subpath.curved || !(fill || stroke)) return;
    const bool closed = fill || subpath.closed || samePoint(subpath.points.front(), subpath.points.back());
    if (!closed) return;
    std::optional<DrawnRectangle> rectangle = rectangleTracedBy(subpath.points);
    if (!rectangle) return;
    rectangle->filled = fill;
    if (fill) rectangle->fillColour = state_.fillColour;

    std::vector<DrawnRectangle>& rectangles = findings_.rectangles;
    const size_t limit = document_.limits.maxRectanglesPerPage;
    // When the list reaches twice the limit, everything but the last limit − 1 entries is erased,
    // and the push brings it back to the limit. With a limit of 100, entries 1 to 101 of 200 go
    // and the 99 newest stay, so the trimming happens once per 100 rectangles.
    if (rectangles.size() >= 2 * limit) rectangles.erase(rectangles.begin(), rectangles.end() - (limit - 1));
    rectangles.push_back(std::move(*rectangle));
}

// Colour.

void ContentInterpreter::setFillSpace(const PdfObject* resources)
{
    // cs takes a name operand. Device names are known directly, and any other name is looked up in
    // the resources' ColorSpace dictionary.
    if (operands_.empty() || operands_.back().kind != ContentToken::Kind::Name) return;
    const std::string& name = operands_.back().name;
    ColourSpace space = spaceOfName(name);
    if (space == ColourSpace::Other) {
        const PdfObject* named = entry(entry(resources, "ColorSpace", document_.objects), name.c_str(),
                                       document_.objects);
        space = spaceOfObject(named, document_.objects);
    }
    state_.fillSpace = space;
    // Selecting a space resets the fill colour to that space's initial colour.
    state_.fillColour = initialColourText(space);
}

void ContentInterpreter::setFillComponents(ColourSpace space, size_t count)
{
    state_.fillSpace = space;
    if (space == ColourSpace::Other || !operandsAreNumbers(count)) {
        state_.fillColour = initialColourText(space);
        return;
    }
    std::vector<double> components;
    // The components are gathered in written order: "0.2 0.4 0.6 rg" gives {0.2, 0.4, 0.6}.
    for (size_t i = count; i-- > 0;) components.push_back(number(i));
    state_.fillColour = colourText(space, components);
}

// Graphics state stack.

void ContentInterpreter::saveState()
{
    // Past the cap, q only counts. A matching Q uses that count up first, so the states saved
    // before the cap come back in the right order.
    if (savedStates_.size() >= document_.limits.maxSavedStates) {
        ++unsavedStates_;
        return;
    }
    savedStates_.push_back(state_);
}

void ContentInterpreter::restoreState()
{
    if (unsavedStates_ > 0) {
        --unsavedStates_;
        return;
    }
    // A Q with nothing saved is ignored.
    if (savedStates_.empty()) return;
    state_ = savedStates_.back();
    savedStates_.pop_back();
}

// Forms: drawn with their own matrix and resources, in a state of their own that they cannot
// leave unbalanced, never inside themselves and never deeper than the limit.

void ContentInterpreter::drawXObject(const PdfObject* resources, int formDepth)
{
    // Do takes the XObject's name from the topmost operand. Without a name operand, it draws
    // nothing.
    if (operands_.empty() || operands_.back().kind != ContentToken::Kind::Name) return;
    const PdfObject* form = entry(entry(resources, "XObject", document_.objects), operands_.back().name.c_str(),
                                  document_.objects);
    const PdfObject* subtype = entry(form, "Subtype", document_.objects);
    // The subtype first: asking an image whether it has a stream would load all its data.
    if (form == nullptr || subtype == nullptr || !subtype->IsName() || subtype->GetName() != PdfName("Form") ||
        !form->HasStream()) {
        return;
    }
    // Recursion stops at the depth limit. A form already being interpreted higher up the chain is
    // skipped, which breaks cycles of forms that draw each other.
    if (formDepth >= document_.limits.maxFormDepth ||
        std::find(formsInProgress_.begin(), formsInProgress_.end(), form) != formsInProgress_.end()) {
        return;
    }

    const std::string* content = document_.formContent(form, formDepth + 1);
    if (content == nullptr) return;

    // The outer state, saved-state stack, skipped-save count and path are set aside. The form
    // starts with an empty stack and an empty path, so its Q cannot pop the page's saved states.
    const GraphicsState outerState = state_;
    const std::vector<GraphicsState> outerSaved = std::move(savedStates_);
    const size_t outerUnsaved = unsavedStates_;
    const std::vector<Subpath> outerPath = std::move(path_);
    savedStates_.clear();
    unsavedStates_ = 0;
    path_.clear();

    const PdfObject* matrix = entry(form, "Matrix", document_.objects);
    // The form's Matrix is used only when all six entries are numbers, and it is composed before
    // the current CTM. Because `numeric` short-circuits, GetReal is never called once an entry has
    // failed.
    if (matrix != nullptr && matrix->IsArray() && matrix->GetArray().size() == 6) {
        double values[6];
        bool numeric = true;
        for (size_t i = 0; i < 6; ++i) {
            const PdfObject* value = resolved(&matrix->GetArray()[i], document_.objects);
            numeric = numeric && value != nullptr && (value->IsNumber() || value->IsReal());
            values[i] = numeric ? value->GetReal() : 0;
        }
        if (numeric) {
            const AffineMatrix m{values[0], values[1], values[2], values[3], values[4], values[5]};
            state_.ctm = m.then(state_.ctm);
        }
    }
    // A form without Resources uses the resources of the content that drew it.
    const PdfObject* formResources = entry(form, "Resources", document_.objects);

    // The form stays on this list only while it is being interpreted, which is what the cycle
    // check above looks for.
    formsInProgress_.push_back(form);
    interpretContent(*content, formResources != nullptr ? formResources : resources, formDepth + 1);
    formsInProgress_.pop_back();

    // Everything the form changed in the state is undone here. Text and rectangles it added to the
    // findings stay.
    state_ = outerState;
    savedStates_ = outerSaved;
    unsavedStates_ = outerUnsaved;
    path_ = outerPath;
}
