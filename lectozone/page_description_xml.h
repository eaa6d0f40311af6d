#pragma once
#include <string>

#include "lectozone/page_findings.h"

// The XML page description: one `page` element per page (i from 1, width and height of the
// MediaBox), holding one `graphics` element per rectangle in drawing order with `filled_rect`
// when filled, `fc`, and the inclusive edges l, r, b, t, all lengths in 1/300 inch.
std::string pageDescriptionXml(const DocumentFindings& findings);
