/*
 * Builds source PDFs and JPEG files for the stamping tests. The writePdf overloads and
 * writeBallastedPdf lay out object texts in a fixed numbering and pass them to writePdfObjects,
 * where pdfFromObjects writes the file with object 1 as root; makeJpeg goes through ImageMagick in
 * the shell, and withDeclaredSize patches a JPEG's frame header.
 */
#include "tests/support/stamp_fixtures.h"

#include "tests/support/raw_pdf.h"

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace testsupport {

std::string pageLabelContent(int number)
{
    return "BT /F1 36 Tf 72 700 Td (Page " + std::to_string(number) + ") Tj ET\n";
}

void writePdf(const std::string& path, const std::vector<std::string>& pageContents)
{
    const int pageCount = static_cast<int>(pageContents.size());
    std::vector<std::string> objects;
    std::string kids;
    // Objects 1 to 3 are catalog, page tree and font, so page i is object 4 + 2i and its content
    // stream the next; three pages give kids 4, 6 and 8.
    for (int i = 0; i < pageCount; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) +
                      " /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pageCount; ++i) {
        const std::string content = pageContents[i].empty() ? pageLabelContent(i + 1) : pageContents[i];
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    writePdfObjects(path, objects);
}

void writePdfObjects(const std::string& path, const std::vector<std::string>& objects)
{
    writeFile(path, pdfFromObjects(objects, 1));
}

void writePdf(const std::string& path, int pageCount)
{
    writePdf(path, std::vector<std::string>(static_cast<size_t>(pageCount)));
}

void writeBallastedPdf(const std::string& path, size_t ballastBytes)
{
    // In streams of 64 KB, so that writing the document takes many writes, not one.
    const size_t streamBytes = 65536;
    // Rounds up: 150000 bytes give three streams of 65536, 65536 and 18928 bytes.
    const size_t streamCount = (ballastBytes + streamBytes - 1) / streamBytes;
    const std::string content = pageLabelContent(1);
    std::string references;
    // Ballast starts at object 6, after the five fixed objects below; the catalog's /Ballast array
    // keeps every stream reachable.
    for (size_t i = 0; i < streamCount; ++i) references += std::to_string(6 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Ballast [" + references + "] >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // Varied bytes, not all alike, in case a writer compresses what it can.
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < streamCount; ++i) {
        // The last stream takes only what is left; for each i < streamCount, i * streamBytes stays
        // below ballastBytes, so this does not wrap.
        std::string data(std::min(streamBytes, ballastBytes - i * streamBytes), ' ');
        for (char& byte : data) {
            // A xorshift step from a fixed seed varies every byte and makes each run write the
            // same file.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(state);
        }
        objects.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    writePdfObjects(path, objects);
}

void makeJpeg(const std::string& path, const std::string& arguments)
{
    // The jpeg: prefix makes ImageMagick write JPEG whatever the file name ends with.
    const RunResult made = runShell("convert " + arguments + " 'jpeg:" + path + "'");
    ASSERT_EQ(made.exitStatus, 0) << made.err;
}

std::string withDeclaredSize(std::string jpeg, int width, int height)
{
    // Starts past the start-of-image marker and stops where the height and width bytes at i+5 to
    // i+8 would still fit.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        // After the marker come a 2-byte length and a 1-byte precision, then big-endian height and
        // width; a height of 1000 becomes 0x03, 0xE8.
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no start-of-frame marker";
    return jpeg;
}

} // namespace testsupport
