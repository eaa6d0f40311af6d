#pragma once
#include <string>
#include <vector>

namespace testsupport {

// A complete PDF file of the given objects, numbered from 1 in order, with a classic
// cross-reference table and rootObject as the trailer's /Root.
std::string pdfFromObjects(const std::vector<std::string>& objects, int rootObject);

// Bytes as the data of an ASCIIHexDecode stream, its closing '>' included.
std::string asciiHex(const std::string& bytes);

// A PDF file as pdfFromObjects makes it, with `packed` objects numbered after `objects` and
// stored in an object stream (ASCIIHexDecode, so that their text appears nowhere in the
// file), found through a cross-reference stream.
std::string pdfWithObjectStream(const std::vector<std::string>& objects, const std::vector<std::string>& packed,
                                int rootObject);

} // namespace testsupport
