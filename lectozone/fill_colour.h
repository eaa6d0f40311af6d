#pragma once
#include <string>
#include <vector>

// The fill colour of the graphics state, in the device colour spaces the analysis knows.
enum class ColourSpace { Gray, Rgb, Cmyk, Other };

// Components in [0, 1] as "#rrggbb"; CMYK by the plain formula r = (1 - c)(1 - k).
std::string colourText(ColourSpace space, const std::vector<double>& components);

// The initial colour of a space, as the cs operator sets it.
std::string initialColourText(ColourSpace space);

// The number of components a colour of the space takes; 0 for Other.
size_t componentCount(ColourSpace space);
