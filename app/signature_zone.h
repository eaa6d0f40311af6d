#pragma once
#include <cstdint>

// The signature zone in 1/300 inch, origin at the page's bottom left; all -1 until found.
struct SignatureZone {
    int32_t page = -1;
    int32_t width = -1;
    int32_t height = -1;
    int32_t left = -1;
    int32_t bottom = -1;
};

// What the stamp and the visible signature add to the zone's size in each direction, in
// 1/300 inch: they reach a little past the grey box.
constexpr int32_t zoneMarginDots = 5;

// A zone length with the margin, wrapping as 32-bit arithmetic does.
inline int32_t withZoneMargin(int32_t dots)
{
    return static_cast<int32_t>(static_cast<uint32_t>(dots) + static_cast<uint32_t>(zoneMarginDots));
}

// 1/300 inch as whole points in 32-bit arithmetic, product first, quotient truncated toward
// zero; a product beyond 32 bits wraps as the signed 32-bit multiplication of the original
// platform does. The report and the signature's rectangle use it.
inline int32_t pointsFromDots(int32_t dots)
{
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(dots) * 72u);
    return product / 300;
}

// 1/300 inch as points in double precision, for the stamp's drawing.
inline double exactPointsFromDots(double dots) { return dots * 72.0 / 300.0; }
