/*
 * Builds small PDF files as strings from object bodies given in order. startPdf writes the header
 * and numbers the objects from 1, noting each byte offset; pdfFromObjects follows them with a
 * classic cross-reference table and trailer, while pdfWithObjectStream adds one object stream
 * holding the packed objects and a binary cross-reference stream that locates every object.
 * Offsets are positions in the returned string, so nothing may be inserted before an offset once
 * it is taken.
 */
#include "tests/support/raw_pdf.h"

#include <cstdio>

namespace testsupport {

namespace {

// The header and the objects, numbered from 1; the offset of each object.
std::vector<size_t> startPdf(std::string& pdf, const char* version, const std::vector<std::string>& objects)
{
    pdf = std::string("%PDF-") + version + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the "N 0 obj" line, where a cross-reference entry must point.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    return offsets;
}

} // namespace

std::string asciiHex(const std::string& bytes)
{
    const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // The '>' ends ASCIIHexDecode data.
    return hex + '>';
}

std::string pdfFromObjects(const std::vector<std::string>& objects, int rootObject)
{
    std::string pdf;
    const std::vector<size_t> offsets = startPdf(pdf, "1.4", objects);
    const size_t xref = pdf.size();
    // Entry 0 is the head of the free list with generation 65535, so the table covers objects plus
    // one entries.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry is 20 bytes: offset 15 becomes "0000000015 00000 n \n".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(rootObject) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string pdfWithObjectStream(const std::vector<std::string>& objects, const std::vector<std::string>& packed,
                                int rootObject)
{
    // Object stream: "number offset" pairs, then the objects; /First is where they start.
    const int firstPacked = static_cast<int>(objects.size()) + 1;
    std::string table;
    std::string bodies;
    for (size_t i = 0; i < packed.size(); ++i) {
        // With bodies "<< >>" and "[1]", the table reads "N 0 N+1 6 ", each offset counted from
        // the first body, since the newline after each body is included in the next offset.
        table += std::to_string(firstPacked + static_cast<int>(i)) + " " + std::to_string(bodies.size()) + " ";
        bodies += packed[i] + "\n";
    }
    const std::string hex = asciiHex(table + bodies);
    const int streamNumber = firstPacked + static_cast<int>(packed.size());
    const int xrefNumber = streamNumber + 1;

    std::string pdf;
    const std::vector<size_t> offsets = startPdf(pdf, "1.5", objects);
    const size_t streamOffset = pdf.size();
    // /First is the table's length because the bodies start right after it in the decoded data.
    pdf += std::to_string(streamNumber) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(packed.size()) +
           " /First " + std::to_string(table.size()) + " /Filter /ASCIIHexDecode /Length " +
           std::to_string(hex.size()) + " >>\nstream\n" + hex + "\nendstream\nendobj\n";

    // Cross-reference stream entries: type (1 byte), offset or stream (4 bytes), index (2 bytes).
    const size_t xrefOffset = pdf.size();
    std::string rows;
    auto row = [&rows](int type, size_t field2, int field3) {
        rows += static_cast<char>(type);
        // The offset or stream number is written big-endian in 4 bytes, so offsets above 4 GiB do
        // not fit.
        for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field2 >> shift) & 0xff);
        rows += static_cast<char>((field3 >> 8) & 0xff);
        rows += static_cast<char>(field3 & 0xff);
    };
    // Rows go in object-number order from 0 to xrefNumber, so their count matches /Size.
    row(0, 0, 65535);
    for (size_t offset : offsets) row(1, offset, 0);
    // Packed objects are type 2: the stream that holds them and their index in it.
    for (size_t i = 0; i < packed.size(); ++i) row(2, static_cast<size_t>(streamNumber), static_cast<int>(i));
    row(1, streamOffset, 0);
    // The cross-reference stream lists itself at its own offset.
    row(1, xrefOffset, 0);
    pdf += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xrefNumber + 1) +
           " /W [1 4 2] /Root " + std::to_string(rootObject) + " 0 R /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) +
           "\n%%EOF\n";
    return pdf;
}

} // namespace testsupport
