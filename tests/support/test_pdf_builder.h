#pragma once
// PDFs with content streams written by hand, for the page-analysis tests.
#include <string>
#include <vector>

namespace testsupport {

class TestPdfBuilder {
public:
    // Adds an object and returns its number; `body` is the object's text ("<< ... >>", "[...]").
    int addObject(const std::string& body);
    // Adds a stream object; `dictionaryEntries` go inside its dictionary besides /Length.
    int addStream(const std::string& dictionaryEntries, const std::string& data);
    // Adds a page. `resources` is a dictionary text; a Helvetica /F1 is always available.
    void addPage(const std::string& content, const std::string& resources = "<< >>",
                 const std::string& mediaBox = "0 0 595 842", const std::string& extraEntries = "");
    // Adds a page whose /Contents is whatever `contentsEntry` says (an array, a bad reference...).
    void addPageWithContentsEntry(const std::string& contentsEntry, const std::string& resources = "<< >>");

    std::string bytes() const;
    void write(const std::string& path) const;

private:
    std::vector<std::string> objects_;  // objects 3, 4, ...: 1 is the page tree, 2 the catalogue
    std::vector<int> pages_;
};

} // namespace testsupport
