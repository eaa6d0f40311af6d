#pragma once
#include <cstdint>

#include "app/signature_zone.h"
#include "scribox/scribox.h"

// The visible signature's rectangle for a zone that was found, with the stamp's margin.
inline scribox::Rectangle signatureRectangle(const SignatureZone& zone)
{
    scribox::Rectangle rectangle;
    rectangle.x = pointsFromDots(zone.left);
    rectangle.y = pointsFromDots(zone.bottom);
    rectangle.width = pointsFromDots(withZoneMargin(zone.width));
    rectangle.height = pointsFromDots(withZoneMargin(zone.height));
    return rectangle;
}
