#include "lectozone/rectangle_outline.h"

#include <algorithm>
#include <cmath>

namespace {

enum class Heading { East, North, West, South };

double toleranceAt(Point p) { return 1e-6 * std::max({1.0, std::fabs(p.x), std::fabs(p.y)}); }

// The heading of a segment that runs along an axis; none for a slanted one.
std::optional<Heading> headingOf(Point from, Point to)
{
    const double tolerance = toleranceAt(from);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (std::fabs(dy) <= tolerance && std::fabs(dx) > tolerance) return dx > 0 ? Heading::East : Heading::West;
    if (std::fabs(dx) <= tolerance && std::fabs(dy) > tolerance) return dy > 0 ? Heading::North : Heading::South;
    return std::nullopt;
}

// A point still on the axis line that a side started along.
bool staysOnSide(Point sideStart, Heading heading, Point p)
{
    const bool horizontal = heading == Heading::East || heading == Heading::West;
    const double offset = horizontal ? p.y - sideStart.y : p.x - sideStart.x;
    return std::fabs(offset) <= toleranceAt(sideStart);
}

bool turnsSquarely(Heading from, Heading to) { return (static_cast<int>(from) + static_cast<int>(to)) % 2 == 1; }

bool opposite(Heading a, Heading b) { return (static_cast<int>(a) + 2) % 4 == static_cast<int>(b); }

} // namespace

bool samePoint(Point a, Point b)
{
    const double tolerance = toleranceAt(a);
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

std::optional<DrawnRectangle> rectangleTracedBy(const std::vector<Point>& points)
{
    // The sides: runs of segments of one heading, the closing segment included. Five at most
    // on the way, for an outline that starts in the middle of a side ends on that side again.
    std::vector<Heading> sides;
    Point sideStart;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        const Point from = points[i];
        const Point to = points[(i + 1) % count];
        if (samePoint(from, to)) continue;
        const std::optional<Heading> heading = headingOf(from, to);
        if (!heading) return std::nullopt;
        if (!sides.empty() && sides.back() == *heading) {
            if (!staysOnSide(sideStart, *heading, to)) return std::nullopt;
            continue;
        }
        if (sides.size() == 5) return std::nullopt;
        sides.push_back(*heading);
        sideStart = from;
    }
    if (sides.size() == 5 && sides.front() == sides.back()) sides.pop_back();
    if (sides.size() != 4) return std::nullopt;
    for (size_t i = 0; i < 4; ++i) {
        if (!turnsSquarely(sides[i], sides[(i + 1) % 4]) || !opposite(sides[i], sides[(i + 2) % 4])) return std::nullopt;
    }

    DrawnRectangle rectangle;
    rectangle.left = rectangle.right = points[0].x;
    rectangle.bottom = rectangle.top = points[0].y;
    for (const Point& p : points) {
        rectangle.left = std::min(rectangle.left, p.x);
        rectangle.right = std::max(rectangle.right, p.x);
        rectangle.bottom = std::min(rectangle.bottom, p.y);
        rectangle.top = std::max(rectangle.top, p.y);
    }
    return rectangle;
}
