#include "lectozone/fill_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int toByte(double component)
{
    if (!(component >= 0)) component = 0;  // NaN too
    return static_cast<int>(std::lround(std::min(component, 1.0) * 255.0));
}

std::string hexColour(double red, double green, double blue)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", toByte(red), toByte(green), toByte(blue));
    return text;
}

} // namespace

size_t componentCount(ColourSpace space)
{
    switch (space) {
    case ColourSpace::Gray: return 1;
    case ColourSpace::Rgb: return 3;
    case ColourSpace::Cmyk: return 4;
    case ColourSpace::Other: return 0;
    }
    return 0;
}

std::string colourText(ColourSpace space, const std::vector<double>& components)
{
    if (space == ColourSpace::Other || components.size() < componentCount(space)) return initialColourText(space);
    switch (space) {
    case ColourSpace::Gray: return hexColour(components[0], components[0], components[0]);
    case ColourSpace::Rgb: return hexColour(components[0], components[1], components[2]);
    case ColourSpace::Cmyk: {
        const double k = 1 - std::clamp(components[3], 0.0, 1.0);
        return hexColour((1 - components[0]) * k, (1 - components[1]) * k, (1 - components[2]) * k);
    }
    case ColourSpace::Other: break;
    }
    return initialColourText(space);
}

std::string initialColourText(ColourSpace) { return "#000000"; }
