/*
 * Walks a JPEG's marker segments from SOI to EOI without decoding any pixel. readJpegHeader drives
 * the walk: readFrame fills the header from the single start-of-frame segment and collects each
 * component's sampling factors, and each scan's coded bytes are counted up to the next real
 * marker. minimumCodedBits then turns the sampling factors into a floor on those bytes, refusing
 * data too short for the picture it declares. An Adobe APP14 segment matters only for
 * four-component pictures, which it marks as stored inverted.
 */
#include "app/stamping/jpeg_header.h"

#include <algorithm>
#include <vector>

namespace {

struct Component {
    uint32_t horizontalSampling;
    uint32_t verticalSampling;
};

// Read as unsigned char, so bytes from 0x80 up are not sign-extended; there is no bounds check, so
// callers check the position first.
uint32_t byteAt(const std::string& data, size_t position) { return static_cast<unsigned char>(data[position]); }

// Big-endian, as JPEG stores lengths and sizes: bytes 0x01 0x2C give 300.
uint32_t wordAt(const std::string& data, size_t position)
{
    return (byteAt(data, position) << 8) | byteAt(data, position + 1);
}

// C0 to CF are the start-of-frame markers, except C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic conditioning).
bool isStartOfFrame(uint32_t marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }

// Baseline, extended sequential and progressive, all Huffman-coded: what PDF readers decode.
bool isSupportedFrame(uint32_t marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }

// RST0 to RST7, which carry no length field.
bool isRestart(uint32_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Rounds up: ceilDiv(17, 8) is 3.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Every 8x8 block of every component costs at least one bit of Huffman code (its DC
// difference), so the coded data can be no shorter than this many bits.
uint64_t minimumCodedBits(const JpegHeader& header, const std::vector<Component>& components)
{
    // Starting at 1, the smallest sampling readFrame accepts, keeps the divisions below from ever
    // dividing by zero.
    uint32_t maxH = 1, maxV = 1;
    for (const Component& c : components) {
        maxH = std::max(maxH, c.horizontalSampling);
        maxV = std::max(maxV, c.verticalSampling);
    }
    uint64_t blocks = 0;
    for (const Component& c : components) {
        // A component sampled below the maximum covers fewer samples: width 100 with h = 1 and
        // maxH = 2 gives 50 columns, so 7 block columns.
        const uint64_t columns = ceilDiv(uint64_t{header.width} * c.horizontalSampling, maxH);
        const uint64_t rows = ceilDiv(uint64_t{header.height} * c.verticalSampling, maxV);
        blocks += ceilDiv(columns, 8) * ceilDiv(rows, 8);
    }
    // The block count is the bit count, at one bit per block.
    return blocks;
}

bool readFrame(const std::string& data, size_t start, size_t length, JpegHeader& header,
               std::vector<Component>& components)
{
    // Precision, height, width and component count take the first six bytes.
    if (length < 6) return false;
    header.bitsPerComponent = byteAt(data, start);
    header.height = wordAt(data, start + 1);
    header.width = wordAt(data, start + 3);
    header.components = byteAt(data, start + 5);
    if (header.bitsPerComponent != 8 || header.width == 0 || header.height == 0) return false;
    if (header.components != 1 && header.components != 3 && header.components != 4) return false;
    // Each component takes three bytes: its id, its sampling byte, then its quantization table.
    if (length < 6 + 3 * size_t{header.components}) return false;
    for (uint32_t i = 0; i < header.components; ++i) {
        const uint32_t sampling = byteAt(data, start + 6 + 3 * i + 1);
        // High nibble horizontal, low nibble vertical: 0x22 gives 2 and 2.
        const Component c{sampling >> 4, sampling & 0x0F};
        if (c.horizontalSampling < 1 || c.horizontalSampling > 4 || c.verticalSampling < 1 || c.verticalSampling > 4)
            return false;
        components.push_back(c);
    }
    return true;
}

bool isAdobeMarker(const std::string& data, size_t start, size_t length)
{
    // An Adobe segment body is 12 bytes, so the 5-byte comparison stays inside the body.
    return length >= 12 && data.compare(start, 5, "Adobe") == 0;
}

} // namespace

std::optional<JpegHeader> readJpegHeader(const std::string& data)
{
    const size_t size = data.size();
    // The data must open with SOI (FF D8).
    if (size < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8) return std::nullopt;

    JpegHeader header;
    std::vector<Component> components;
    bool sawFrame = false;
    bool sawAdobe = false;
    uint64_t codedBytes = 0;
    size_t scans = 0;
    size_t position = 2;

    for (;;) {
        // Every segment must begin with FF; any stray byte between segments is refused.
        if (position >= size || byteAt(data, position) != 0xFF) return std::nullopt;
        while (position < size && byteAt(data, position) == 0xFF) ++position;  // fill bytes
        // Fill bytes running to the end leave no marker.
        if (position >= size) return std::nullopt;
        const uint32_t marker = byteAt(data, position++);

        // Any bytes after EOI are not examined.
        if (marker == 0xD9) break;  // EOI
        // 00 is valid only inside coded data, and a second SOI is refused.
        if (marker == 0x00 || marker == 0xD8) return std::nullopt;
        if (isRestart(marker) || marker == 0x01) continue;  // no length field

        // The segment length counts its own two bytes, so a length below 2 is invalid, and the
        // whole segment must fit in the data.
        if (position + 2 > size) return std::nullopt;
        const size_t segmentLength = wordAt(data, position);
        if (segmentLength < 2 || position + segmentLength > size) return std::nullopt;
        const size_t body = position + 2;
        const size_t bodyLength = segmentLength - 2;
        // Skipping the whole segment leaves position on the coded data when the segment was SOS.
        position += segmentLength;

        if (isStartOfFrame(marker)) {
            // A second frame, or a lossless, hierarchical or arithmetic-coded one, is refused.
            if (sawFrame || !isSupportedFrame(marker)) return std::nullopt;
            if (!readFrame(data, body, bodyLength, header, components)) return std::nullopt;
            sawFrame = true;
        } else if (marker == 0xEE && isAdobeMarker(data, body, bodyLength)) {
            sawAdobe = true;
        } else if (marker == 0xDA) {  // SOS: coded data follows up to the next marker
            // A scan needs the frame's sizes to be counted against.
            if (!sawFrame) return std::nullopt;
            ++scans;
            for (;;) {
                if (position >= size) return std::nullopt;  // cut inside the coded data
                if (byteAt(data, position) != 0xFF) {
                    ++codedBytes;
                    ++position;
                    continue;
                }
                // An FF as the last byte means the data was cut.
                if (position + 1 >= size) return std::nullopt;
                const uint32_t next = byteAt(data, position + 1);
                // FF 00 counts as one data byte.
                if (next == 0x00) {  // a stuffed 0xFF data byte
                    ++codedBytes;
                    position += 2;
                } else if (isRestart(next)) {
                    // Restart markers inside a scan are skipped and not counted.
                    position += 2;
                } else {
                    // Position stays on the FF, so the outer loop reads this marker.
                    break;  // a marker: handled by the outer loop
                }
            }
        }
    }

    if (!sawFrame || scans == 0) return std::nullopt;
    // Coded bytes are summed over every scan; an 8x8 grey picture is 1 block, so it needs at least
    // one coded byte.
    if (codedBytes * 8 < minimumCodedBits(header, components)) return std::nullopt;
    // The Adobe marker means inversion only for four components.
    header.adobeInverted = header.components == 4 && sawAdobe;
    return header;
}
