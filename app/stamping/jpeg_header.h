#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What a PDF needs to embed a JPEG file unchanged (DCTDecode): read from its markers,
// without decoding a single pixel.
struct JpegHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;        // 1 (grey), 3 (colour) or 4 (CMYK / YCCK)
    uint32_t bitsPerComponent = 0;  // always 8 for what a PDF reader shows
    bool adobeInverted = false;     // 4 components with an Adobe marker: stored inverted
};

// Reads the header of JPEG data and checks its structure from SOI to EOI.
// Refused (nullopt): anything that is not a complete 8-bit baseline, extended or progressive
// Huffman JPEG with 1, 3 or 4 components; data too short for the picture it declares.
std::optional<JpegHeader> readJpegHeader(const std::string& data);
