#pragma once
// Where the signature goes when the document shows no signature box: the bottom right of the
// first page, 127 x 94 points with its lower left corner at (300, 50). The stamp and the
// signing engine's visible signature both go there.
namespace defaultPlace {
constexpr int x = 300;
constexpr int y = 50;
constexpr int width = 127;
constexpr int height = 94;
} // namespace defaultPlace
