/*
 * Assembles PDFs object by object for the page-analysis tests. Added objects and pages are only
 * recorded; bytes() then puts the page tree first as object 1 and the catalogue as object 2, which
 * is why addObject can number each body from 3 before the tree exists, and pdfFromObjects writes
 * all with object 2 as root.
 */
#include "tests/support/test_pdf_builder.h"

#include "tests/support/raw_pdf.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace testsupport {

namespace {

// Adds the font every page may use to a resource dictionary text "<< ... >>".
std::string withFont(const std::string& resources)
{
    const std::string font = " /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
    const size_t end = resources.rfind(">>");
    // Resources already naming /Font, or without a closing >>, are returned unchanged; "<< >>"
    // becomes "<< /Font << /F1 ... >> >> >>".
    if (resources.find("/Font") != std::string::npos || end == std::string::npos) return resources;
    return resources.substr(0, end) + font + " " + resources.substr(end);
}

} // namespace

int TestPdfBuilder::addObject(const std::string& body)
{
    objects_.push_back(body);
    // The first body is object 3, the second 4, matching its place after the two fixed objects in
    // bytes().
    return static_cast<int>(objects_.size()) + 2;  // after the page tree and the catalogue
}

int TestPdfBuilder::addStream(const std::string& dictionaryEntries, const std::string& data)
{
    return addObject("<< " + dictionaryEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                     "\nendstream");
}

void TestPdfBuilder::addPage(const std::string& content, const std::string& resources, const std::string& mediaBox,
                             const std::string& extraEntries)
{
    // The content stream is added before its page, so on an empty builder the stream is object 3
    // and the page object 4.
    const int contents = addStream("", content);
    pages_.push_back(addObject("<< /Type /Page /Parent 1 0 R /MediaBox [" + mediaBox + "] /Resources " +
                               withFont(resources) + " /Contents " + std::to_string(contents) + " 0 R " +
                               extraEntries + " >>"));
}

void TestPdfBuilder::addPageWithContentsEntry(const std::string& contentsEntry, const std::string& resources)
{
    pages_.push_back(addObject("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 595 842] /Resources " +
                               withFont(resources) + " /Contents " + contentsEntry + " >>"));
}

std::string TestPdfBuilder::bytes() const
{
    // Object 1 is the page tree and object 2 the catalogue; the added objects follow from 3.
    std::vector<std::string> all;
    std::string kids;
    // Pages enter /Kids in the order they were added, whatever objects lie between them.
    for (int page : pages_) kids += std::to_string(page) + " 0 R ";
    all.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
    all.push_back("<< /Type /Catalog /Pages 1 0 R >>");
    all.insert(all.end(), objects_.begin(), objects_.end());

    return pdfFromObjects(all, 2);
}

void TestPdfBuilder::write(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes();
}

} // namespace testsupport
