#pragma once
// Source PDFs and JPEG files for the stamping tests, made on the spot.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The content that writePdf gives page `number` (1-based) when none is given.
std::string pageLabelContent(int number);

// A PDF with one A4 page per content string (an empty string: the page's label). Page size
// and resources are inherited from the page tree, as many producers write them.
void writePdf(const std::string& path, const std::vector<std::string>& pageContents);
void writePdf(const std::string& path, int pageCount);

// A one-page PDF that carries `ballastBytes` more bytes in streams hanging off its catalog:
// a large document whose writing takes a moment, made without compressing anything.
void writeBallastedPdf(const std::string& path, size_t ballastBytes);

// A PDF made of these objects (numbered from 1, the first one the catalog), with its xref table.
void writePdfObjects(const std::string& path, const std::vector<std::string>& objects);

// A JPEG made by ImageMagick: `convert <arguments> path`. Fails the test if it cannot be made.
void makeJpeg(const std::string& path, const std::string& arguments);

// The JPEG data with the size in its start-of-frame header replaced.
std::string withDeclaredSize(std::string jpeg, int width, int height);

} // namespace testsupport
