#pragma once
// Reading back a written PDF with outside tools (qpdf, pdftoppm), so that the program's
// own PDF library is not its own judge.
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct PageImage {
    std::string name;    // resource name, without the slash
    std::string object;  // "12 0"
    int width = 0;
    int height = 0;
};

struct PageOutline {
    std::string object;                 // "3 0"
    std::vector<PageImage> images;      // the image XObjects the page can draw
    std::vector<std::string> contents;  // its content streams, in order
};

// The pages of the file, in order (qpdf --show-pages --with-images). Fails the test on error.
std::vector<PageOutline> readPageOutlines(const std::string& pdf);

// The page's whole content, its streams decoded and joined by line ends.
std::string pageContent(const std::string& pdf, const PageOutline& page);

// The object as qpdf shows it (a stream shows its dictionary), and a stream's bytes as stored.
std::string objectText(const std::string& pdf, const std::string& object);
std::string rawStreamData(const std::string& pdf, const std::string& object);

// The matrix in force when the content paints /name with Do: the operands of the last cm
// before it (enough for content that draws the image in its own q ... Q).
struct Matrix {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};
std::optional<Matrix> matrixOfImage(const std::string& content, const std::string& name);
int countImagePaintings(const std::string& content);

// The image painted by a page of the file: its page (from 1; 0 when no page paints an image),
// the image and the matrix it is painted with. Fails the test when more than one page paints one.
struct Painting {
    int page = 0;
    PageImage image;
    Matrix matrix;
};
Painting findPainting(const std::string& pdf);

// `qpdf --check`: empty when the file passes without a warning, else what qpdf said.
std::string qpdfCheckProblems(const std::string& pdf);

// One page rendered by pdftoppm at the given resolution, RGB, origin at the top left.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    std::string warnings;  // pdftoppm's standard error
    const unsigned char* pixel(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};
Raster renderPage(const std::string& pdf, int pageNumber, int dpi);

} // namespace testsupport
