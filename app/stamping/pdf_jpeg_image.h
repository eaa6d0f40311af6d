#pragma once
#include <stdexcept>
#include <string>

namespace PoDoFo {
class PdfImage;
}

struct JpegLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fills the image object with the JPEG file's data, unchanged, as a DCTDecode stream whose
// size and colour space come from the file's header. The reader is chosen by the content,
// not by the file name. Fails with JpegLoadError, WholeFileError (a file that is missing or
// not a regular file) or the PDF library's own error.
void loadJpegIntoImage(PoDoFo::PdfImage& image, const std::string& path);
