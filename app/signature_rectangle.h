#pragma once
#include <cstdint>

#include "app/signature_zone.h"
#include "scribox/scribox.h"

// 300-dpi units to PDF points in 32-bit arithmetic, product first, quotient truncated toward
// zero; a product beyond 32 bits wraps as the signed 32-bit multiplication of the original
// platform does.
inline int32_t pointsFromDots(int32_t dots)
{
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(dots) * 72u);
    return product / 300;
}

// The visible signature's rectangle for a zone that was found; the zone's size grows by 5
// dots as the stamp's does.
inline scribox::Rectangle signatureRectangle(const SignatureZone& zone)
{
    scribox::Rectangle rectangle;
    rectangle.x = pointsFromDots(zone.left);
    rectangle.y = pointsFromDots(zone.bottom);
    rectangle.width = pointsFromDots(static_cast<int32_t>(static_cast<uint32_t>(zone.width) + 5u));
    rectangle.height = pointsFromDots(static_cast<int32_t>(static_cast<uint32_t>(zone.height) + 5u));
    return rectangle;
}
