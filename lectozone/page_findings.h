#pragma once
#include <string>
#include <vector>

// A rectangle drawn on a page, in points of the page's default user space.
struct DrawnRectangle {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    bool filled = false;
    std::string fillColour;  // "#rrggbb" when filled
};

// What the content of one page draws.
struct PageFindings {
    int number = 0;  // from 1
    double mediaWidth = 0;
    double mediaHeight = 0;
    bool drawsText = false;
    std::vector<DrawnRectangle> rectangles;  // in drawing order
};

// What the analysis learnt of a whole document.
struct DocumentFindings {
    bool readable = false;
    std::vector<PageFindings> pages;  // in page order
    bool drawsText() const
    {
        for (const PageFindings& page : pages)
            if (page.drawsText) return true;
        return false;
    }
};
