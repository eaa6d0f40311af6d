#include "lectozone/page_description_xml.h"

#include <algorithm>
#include <cmath>

namespace {

// Points to 1/300 inch, rounded, kept well inside the 32-bit range of the reader.
long long dots(double points)
{
    const double value = points * 300.0 / 72.0;
    if (!std::isfinite(value)) return 0;
    return std::llround(std::clamp(value, -1e9, 1e9));
}

void appendAttribute(std::string& xml, const char* name, long long value)
{
    xml += ' ';
    xml += name;
    xml += "=\"";
    xml += std::to_string(value);
    xml += '"';
}

} // namespace

std::string pageDescriptionXml(const DocumentFindings& findings)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n";
    for (const PageFindings& page : findings.pages) {
        xml += "<page";
        appendAttribute(xml, "i", page.number);
        appendAttribute(xml, "width", dots(page.mediaWidth));
        appendAttribute(xml, "height", dots(page.mediaHeight));
        xml += ">\n";
        for (const DrawnRectangle& rectangle : page.rectangles) {
            xml += "<graphics";
            if (rectangle.filled) xml += " filled_rect=\"1\" fc=\"" + rectangle.fillColour + '"';
            // Edges are inclusive: the last column and row inside the rectangle.
            appendAttribute(xml, "l", dots(rectangle.left));
            appendAttribute(xml, "r", dots(rectangle.right) - 1);
            appendAttribute(xml, "b", dots(rectangle.bottom));
            appendAttribute(xml, "t", dots(rectangle.top) - 1);
            xml += "/>\n";
        }
        xml += "</page>\n";
    }
    xml += "</document>\n";
    return xml;
}
