// Times the page-analysis library on a large document: both exports, as the zone search calls
// them. Without an argument it writes a 500-page document of its own (text, a few hundred
// vector shapes per page, a form drawn on every page, compressed contents, the grey box on the
// last page); with one, it analyses that PDF.
//
//   page_analysis_bench [PDF] [REPEAT]
#include <dlfcn.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <podofo/podofo.h>

#include "pdf/pdf_library.h"

#include "tests/support/raw_pdf.h"

namespace {

std::string compressed(const std::string& data)
{
    // compressBound gives the most that compress2 can write for this input, so one buffer is
    // enough. compress2 then sets `size` to the bytes it used, and the resize keeps only those. 6
    // is the zlib compression level.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
    out.resize(size);
    return out;
}

std::string pageContent(int page, int pageCount)
{
    // Helvetica at 10 points, with a 14-point leading, starting at (56, 780). Each ' moves to the
    // next line before it shows, so the 50 lines step down 14 points apiece.
    std::string content = "BT /F1 10 Tf 14 TL 56 780 Td\n";
    for (int line = 0; line < 50; ++line)
        content += "(Ligne " + std::to_string(line) + " de la page " + std::to_string(page) + " du contrat) '\n";
    content += "ET\n";
    for (int shape = 0; shape < 200; ++shape) {
        // The multiplications modulo the page extent scatter the shapes: shape 3 lands at x = 40 +
        // 111 = 151 and y = 40 + 159 = 199. x stays within 40..539 and y within 40..779.
        const int x = 40 + (shape * 37) % 500, y = 40 + (shape * 53) % 740;
        // Each shape is a 12 by 6 rectangle filled in grey level 0.0 to 0.9 (from shape % 10)
        // inside its own q/Q. A stroked line then runs from the same corner to 20 right and 5 up,
        // so a page has 400 painted paths.
        content += "q 0." + std::to_string(shape % 10) + " g " + std::to_string(x) + " " + std::to_string(y) +
                   " 12 6 re f Q\n";
        content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 20) + " " +
                   std::to_string(y + 5) + " l S\n";
    }
    // Every page draws the shared form Fm1, moved to (40, 800).
    content += "q 1 0 0 1 40 800 cm /Fm1 Do Q\n";
    // Only the last page gets the filled box, in grey 0.85.
    if (page == pageCount) content += "0.85 g 216 48 127.2 93.6 re f\n";
    return content;
}

void writeDocument(const std::string& path, int pageCount)
{
    // Object numbers are index + 1: 1 is the catalog, 2 the page tree (left empty until the kids
    // are known), 3 the font and 4 the form. Pages take pairs of objects from 5 on.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // The form's content is not compressed, so its /Length is the header's byte count.
    const std::string header = "0 0 0 RG 0 0 m 500 0 l S 0.9 g 0 -10 500 8 re f";
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 -20 520 20] /Length " + std::to_string(header.size()) +
                      " >>\nstream\n" + header + "\nendstream");
    std::string kids;
    for (int page = 1; page <= pageCount; ++page) {
        // This is the number the page object will get once pushed, and its content stream follows
        // at pageObject + 1. Page 1 gets objects 5 and 6, page 2 gets 7 and 8.
        const int pageObject = static_cast<int>(objects.size()) + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(pageObject + 1) + " 0 R >>");
        const std::string data = compressed(pageContent(page, pageCount));
        objects.push_back("<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data +
                          "\nendstream");
    }
    // The page tree is filled last because its Kids list needs every page's number. The media box
    // and resources sit on the tree, and every page inherits them.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) +
                 " /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> /XObject << /Fm1 4 0 R >> >> >>";

    // The stream truncates any file already at `path`.
    std::ofstream(path, std::ios::binary) << testsupport::pdfFromObjects(objects, 1);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument, the bench writes its own 500-page document to this fixed path and analyses
    // it. A given PDF is only read.
    std::string path = argc > 1 ? argv[1] : "/tmp/page_analysis_bench.pdf";
    // Three runs by default.
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    if (argc <= 1) writeDocument(path, 500);

    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here and not
    // inside a timed run.
    void* library = dlopen(LECTOZONE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", LECTOZONE_LIBRARY_PATH, dlerror());
        return 1;
    }
    const auto textTest = reinterpret_cast<int (*)(const char*)>(dlsym(library, "Lectozone2"));
    const auto description = reinterpret_cast<const char* (*)(const char*)>(dlsym(library, "MatchRectObjFromPDF"));

    quietPdfLibrary();
    // The page count comes from a separate PoDoFo load outside the timing. It serves only the
    // per-100-pages figure.
    const int pages = PoDoFo::PdfMemDocument(path.c_str()).GetPageCount();
    std::printf("%s: %d pages\n", path.c_str(), pages);
    for (int run = 0; run < repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int text = textTest(path.c_str());
        const double textTime = millisecondsSince(start);
        const auto described = std::chrono::steady_clock::now();
        // The returned text is copied to measure its length, so the copy falls inside the
        // description's time.
        const size_t length = std::string(description(path.c_str())).size();
        const double descriptionTime = millisecondsSince(described);
        const double total = textTime + descriptionTime;
        std::printf("Lectozone2 %.1f ms (result %d), MatchRectObjFromPDF %.1f ms (%zu bytes): %.1f ms in all, "
                    "%.1f ms per 100 pages\n",
                    textTime, text, descriptionTime, length, total, pages > 0 ? total * 100 / pages : 0.0);
    }
    // The library is unloaded only after the last run.
    dlclose(library);
    return 0;
}
