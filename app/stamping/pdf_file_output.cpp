/*
 * Adapts the PDF library's output device to a FileReplacement, so a document streams straight into
 * the replacement file, which complete() then makes final. The device keeps its own position and
 * the furthest byte written, since the library asks for both, and turns each WholeFileError into
 * the library's own error.
 */
#include "app/stamping/pdf_file_output.h"

#include <cstdarg>

#include <podofo/podofo.h>

#include "pdf/formatted_output.h"
#include "platform/whole_file.h"

namespace {

// The PDF library's output device over a FileReplacement.
class ReplacementDevice : public PoDoFo::PdfOutputDevice {
public:
    // Holds a reference, so the FileReplacement must outlive the device.
    explicit ReplacementDevice(FileReplacement& file) : file_(file) {}

    size_t GetLength() const override { return length_; }
    size_t Tell() const override { return position_; }
    void Flush() override {}

    void Write(const char* data, size_t length) override
    {
        failAsLibrary([&] { file_.write(data, length); });
        // The position advances only after the write succeeded.
        position_ += length;
        // Length is the furthest end written: write 100 bytes, seek to 10 and write 5, and
        // position is 15 while length stays 100.
        if (position_ > length_) length_ = position_;
    }

    void PrintV(const char* format, long length, va_list arguments) override
    {
        // The formatted text reaches the file through Write.
        writeFormattedText(*this, format, length, arguments);
    }

    void Seek(size_t offset) override
    {
        // A seek past the end is refused, so the file never gets a hole.
        if (offset > length_) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_ValueOutOfRange);
        failAsLibrary([&] { file_.seek(offset); });
        position_ = offset;
    }

    // Writing a document never reads back what it wrote.
    size_t Read(char*, size_t) override { PODOFO_RAISE_ERROR(PoDoFo::ePdfError_InvalidDeviceOperation); }

private:
    // The library unwinds its own state only for its own error type.
    template <typename Operation>
    static void failAsLibrary(Operation operation)
    {
        try {
            operation();
        } catch (const WholeFileError& error) {
            // The library's error carries the file error's text.
            PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_InvalidDeviceOperation, error.what());
        }
    }

    FileReplacement& file_;
    size_t position_ = 0;
    size_t length_ = 0;
};

} // namespace

void writeDocumentCompletely(PoDoFo::PdfMemDocument& document, const std::string& path)
{
    FileReplacement file(path);
    ReplacementDevice device(file);
    document.Write(&device);
    // Reached only when Write returned without throwing.
    file.complete();
}
