#pragma once
#include <optional>
#include <vector>

#include "lectozone/affine_matrix.h"
#include "lectozone/page_findings.h"

// The rectangle, with sides along the page's axes, whose outline the points trace in drawing
// order, the last point joined back to the first; none when they trace any other shape.
// The outline may start anywhere on it, repeat points and split a side into several segments
// that keep its heading. It must go round exactly once with four turns: a segment that runs
// back over the one before, a slanted segment, a second round or an outline without area
// traces no rectangle. The rectangle found is neither filled nor coloured yet.
std::optional<DrawnRectangle> rectangleTracedBy(const std::vector<Point>& points);

// Two points that differ only by rounding.
bool samePoint(Point a, Point b);
