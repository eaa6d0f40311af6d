#include "zone/xml_dom_parsing_nodes.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/messages.h"
#include "platform/xml_document.h"
#include "zone/attribute_number.h"

namespace {

// Values carried from one graphics element to the next. Page size and edges start at 0 until
// an element supplies them (a zone 1 by 1 on a square page, which never qualifies).
struct WalkValues {
    int32_t page = -1;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t l = 0;
    int32_t r = 0;
    int32_t b = 0;
    int32_t t = 0;
};

// Signed 32-bit arithmetic as the reader's platform does it: wrapping, never undefined.
int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

void readPageAttributes(const XmlDocument::Element& parent, WalkValues& values)
{
    for (const auto& [name, text] : parent.attributes()) {
        if (name == "i") values.page = attributeNumber(text);
        else if (name == "width") values.pageWidth = attributeNumber(text);
        else if (name == "height") values.pageHeight = attributeNumber(text);
    }
}

// Reads the element's own attributes; tells whether it is marked as a filled rectangle.
bool readRectangleAttributes(const XmlDocument::Element& element, WalkValues& values)
{
    bool filled = false;
    for (const auto& [name, text] : element.attributes()) {
        if (name == "filled_rect") filled = true;
        else if (name == "l") values.l = attributeNumber(text);
        else if (name == "r") values.r = attributeNumber(text);
        else if (name == "b") values.b = attributeNumber(text);
        else if (name == "t") values.t = attributeNumber(text);
    }
    return filled;
}

struct Bounds {
    int32_t lowerWidth, upperWidth, lowerHeight, upperHeight;
};

Bounds sizeBounds(int32_t W, int32_t H, int32_t tol)
{
    return {wrapped(int64_t{wrapped(int64_t{100} - tol)} * W) / 100,
            wrapped(int64_t{wrapped(int64_t{100} + tol)} * W) / 100,
            wrapped(int64_t{wrapped(int64_t{100} - tol)} * H) / 100,
            wrapped(int64_t{wrapped(int64_t{100} + tol)} * H) / 100};
}

bool strictlyBetween(int32_t value, int32_t lower, int32_t upper) { return lower < value && value < upper; }

} // namespace

int32_t XMLDOMParsingNodes(const char* szXmlFlow, const char*, const char*, int32_t W, int32_t H, int32_t tol,
                           int32_t* op, int32_t* ow, int32_t* oh, int32_t* ox, int32_t* oy)
{
    try {
        const std::optional<XmlDocument> document = XmlDocument::parse(szXmlFlow);
        if (!document) {
            std::fputs(ZoneDescriptionNotLoaded, stdout);
            std::fflush(stdout);
            return -1;
        }

        const Bounds bounds = sizeBounds(W, H, tol);
        WalkValues values;
        for (const XmlDocument::Element& element : document->elementsNamed("graphics")) {
            const std::optional<XmlDocument::Element> parent = element.parentElement();
            if (!parent) return -1;  // a graphics root: its parent, the document, carries no page
            readPageAttributes(*parent, values);
            if (!readRectangleAttributes(element, values)) continue;

            const int32_t zoneWidth = wrapped(int64_t{wrapped(int64_t{values.r} - values.l)} + 1);
            const int32_t zoneHeight = wrapped(int64_t{wrapped(int64_t{values.t} - values.b)} + 1);
            const bool portrait = values.pageWidth < values.pageHeight;
            const bool fits = portrait ? strictlyBetween(zoneWidth, bounds.lowerWidth, bounds.upperWidth) &&
                                             strictlyBetween(zoneHeight, bounds.lowerHeight, bounds.upperHeight)
                                       : strictlyBetween(zoneHeight, bounds.lowerWidth, bounds.upperWidth) &&
                                             strictlyBetween(zoneWidth, bounds.lowerHeight, bounds.upperHeight);
            if (fits) {
                *op = values.page;
                *ow = zoneWidth;
                *oh = zoneHeight;
                *ox = values.l;
                *oy = values.b;
            }
        }
        return values.page;
    } catch (const std::exception&) {
        // Out of memory during the walk: the reader lets no failure out.
        return -1;
    }
}
