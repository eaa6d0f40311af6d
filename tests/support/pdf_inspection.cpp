/*
 * Reads written PDFs back through qpdf and pdftoppm, run as child processes through runProgram,
 * and turns their text output into page outlines, object text, decoded content and pixel rasters.
 * readPageOutlines parses qpdf's page listing, pageContent fetches and decodes the content streams
 * an outline names, and matrixOfImage and countImagePaintings scan that decoded text for cm and Do
 * operators; findPainting chains all three. The qpdf readers and renderPage record a bad exit
 * status as a test failure but still return what they got, so a test goes on with empty or partial
 * data.
 */
#include "tests/support/pdf_inspection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/support/test_support.h"

namespace testsupport {

namespace {

// The object number alone, as qpdf's --show-object takes it: "12 0" gives "12"; text without a
// space is returned whole.
std::string objectNumber(const std::string& object) { return object.substr(0, object.find(' ')); }

} // namespace

std::vector<PageOutline> readPageOutlines(const std::string& pdf)
{
    // The parse keys on qpdf's layout: a page header line, then "images:" lines of the form "
    // /Im0: 12 0 R, 100 x 50" and "content:" followed by one "N G R" line per stream.
    const RunResult shown = runProgram("/usr/bin/qpdf", {"--show-pages", "--with-images", pdf});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    std::vector<PageOutline> pages;
    std::istringstream lines(shown.out);
    std::string line;
    bool inContent = false;
    while (std::getline(lines, line)) {
        int number = 0, generation = 0, width = 0, height = 0;
        char name[256] = {};
        // A page header starts a new outline, so every image or stream line that follows belongs
        // to the last page pushed; lines before the first header are skipped.
        if (std::sscanf(line.c_str(), "page %*d: %d %d R", &number, &generation) == 2) {
            pages.push_back({std::to_string(number) + " " + std::to_string(generation), {}, {}});
            inContent = false;
        } else if (pages.empty()) {
            continue;
        } else if (line.find("content:") != std::string::npos) {
            // inContent decides which pattern applies: reference lines count as content streams
            // only after "content:", and image lines only outside it, so an image's "12 0 R" is
            // never taken for a stream.
            inContent = true;
        } else if (line.find("images:") != std::string::npos) {
            inContent = false;
        } else if (!inContent &&
                   std::sscanf(line.c_str(), " /%255[^:]: %d %d R, %d x %d", name, &number, &generation, &width, &height) == 5) {
            // For " /Im0: 12 0 R, 100 x 50" this stores name "Im0", object "12 0", width 100 and
            // height 50; the name stops at the first colon and at 255 characters.
            pages.back().images.push_back({name, std::to_string(number) + " " + std::to_string(generation), width, height});
        } else if (inContent && std::sscanf(line.c_str(), " %d %d R", &number, &generation) == 2) {
            pages.back().contents.push_back(std::to_string(number) + " " + std::to_string(generation));
        }
    }
    return pages;
}

std::string objectText(const std::string& pdf, const std::string& object)
{
    // Prints the object itself; for a stream that is its dictionary, while rawStreamData adds
    // --raw-stream-data to get the stored, still encoded bytes.
    const RunResult shown = runProgram("/usr/bin/qpdf", {"--show-object=" + objectNumber(object), pdf});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    return shown.out;
}

std::string rawStreamData(const std::string& pdf, const std::string& object)
{
    const RunResult shown = runProgram("/usr/bin/qpdf", {"--show-object=" + objectNumber(object), "--raw-stream-data", pdf});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    return shown.out;
}

std::string pageContent(const std::string& pdf, const PageOutline& page)
{
    std::string content;
    for (const std::string& stream : page.contents) {
        const RunResult shown =
            runProgram("/usr/bin/qpdf", {"--show-object=" + objectNumber(stream), "--filtered-stream-data", pdf});
        EXPECT_EQ(shown.exitStatus, 0) << shown.err;
        // The line end keeps the last token of one stream from running into the first of the next.
        content += shown.out + "\n";
    }
    return content;
}

std::optional<Matrix> matrixOfImage(const std::string& content, const std::string& name)
{
    std::istringstream tokens(content);
    std::vector<std::string> recent;
    std::optional<Matrix> matrix;
    std::string token;
    // Only the last six tokens are kept, enough for the operands of a cm; for "1 0 0 1 10 20 cm
    // /Im0 Do" the matrix is a=1, d=1, e=10, f=20.
    while (tokens >> token) {
        if (token == "cm" && recent.size() >= 6) {
            const size_t n = recent.size();
            Matrix m;
            double* fields[] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
            // std::stod throws when one of the six tokens before cm is not a number.
            for (size_t i = 0; i < 6; ++i) *fields[i] = std::stod(recent[n - 6 + i]);
            matrix = m;
        } else if (token == "Do" && !recent.empty() && recent.back() == "/" + name) {
            // An image painted before any cm returns an empty optional, the same answer as an
            // image never painted.
            return matrix;
        }
        recent.push_back(token);
        if (recent.size() > 6) recent.erase(recent.begin());
    }
    return std::nullopt;
}

Painting findPainting(const std::string& pdf)
{
    Painting found;
    const auto pages = readPageOutlines(pdf);
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string content = pageContent(pdf, pages[i]);
        for (const PageImage& image : pages[i].images) {
            if (const auto matrix = matrixOfImage(content, image.name)) {
                EXPECT_EQ(found.page, 0) << "an image is painted on more than one page";
                // Pages count from 1; the check fires on any second painted image found, and the
                // last one found is the one kept.
                found = {static_cast<int>(i) + 1, image, *matrix};
            }
        }
    }
    return found;
}

int countImagePaintings(const std::string& content)
{
    std::istringstream tokens(content);
    std::string token;
    int count = 0;
    while (tokens >> token) count += token == "Do";
    return count;
}

std::string qpdfCheckProblems(const std::string& pdf)
{
    const RunResult check = runProgram("/usr/bin/qpdf", {"--check", pdf});
    // The file passes only with exit status 0, nothing on standard error and no "WARNING" in
    // standard output.
    if (check.exitStatus == 0 && check.err.empty() && check.out.find("WARNING") == std::string::npos)
        return "";
    return "qpdf --check exit " + std::to_string(check.exitStatus) + ":\n" + check.out + check.err;
}

Raster renderPage(const std::string& pdf, int pageNumber, int dpi)
{
    TempFolder folder;
    const std::string root = folder.file("page");
    const std::string page = std::to_string(pageNumber);
    // First and last page are the same and -singlefile drops the page suffix, so the image lands
    // at root plus ".ppm".
    const RunResult rendered = runProgram("/usr/bin/pdftoppm", {"-f", page, "-l", page, "-r", std::to_string(dpi),
                                                                "-singlefile", pdf, root});
    Raster raster;
    raster.warnings = rendered.err;
    EXPECT_EQ(rendered.exitStatus, 0) << rendered.err;
    const std::string ppm = readFile(root + ".ppm");
    std::istringstream header(ppm);
    std::string magic;
    int maxValue = 0;
    header >> magic >> raster.width >> raster.height >> maxValue;
    if (magic != "P6" || maxValue != 255) {
        ADD_FAILURE() << "pdftoppm wrote no 8-bit PPM";
        // The raster keeps the width and height read but no pixel bytes.
        return raster;
    }
    // The header ends with one whitespace byte after the maximum value; the pixels start after it,
    // 3 bytes per pixel, so a 100 by 50 page needs 15000 bytes.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    raster.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
    if (raster.rgb.size() != 3 * static_cast<size_t>(raster.width) * raster.height) ADD_FAILURE() << "short PPM";
    return raster;
}

} // namespace testsupport
