#pragma once
#include <string>
#include <vector>

namespace testsupport {

// A complete PDF file of the given objects, numbered from 1 in order, with a classic
// cross-reference table and rootObject as the trailer's /Root.
std::string pdfFromObjects(const std::vector<std::string>& objects, int rootObject);

} // namespace testsupport
