#include "app/stamping/source_document.h"

#include <vector>

#include <podofo/podofo.h>

#include "pdf/windowed_input_device.h"
#include "platform/whole_file.h"

namespace {

// The piece of the file around the position last read. Objects are mostly read in the
// order of the file, so one piece serves many of them.
class FileWindow : public ByteWindow {
public:
    explicit FileWindow(const std::string& path) : file_(path), piece_(pieceSize) { data = piece_.data(); }
    uint64_t size() const override { return file_.size(); }
    void moveTo(uint64_t position) override
    {
        // From a little before the position, so that a step back (a token put back) stays in view.
        start = position - position % stepBack;
        length = 0;
        try {
            length = file_.readAt(start, piece_.data(), piece_.size());
        } catch (const WholeFileError& error) {
            PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_InvalidDeviceOperation, error.what());
        }
    }

private:
    static constexpr size_t pieceSize = 64 * 1024;
    static constexpr uint64_t stepBack = 4096;
    RegularFile file_;
    std::vector<unsigned char> piece_;
};

} // namespace

std::unique_ptr<PoDoFo::PdfMemDocument> loadSourceDocument(const std::string& path)
{
    auto device = std::make_unique<WindowedInputDevice>(std::make_unique<FileWindow>(path));
    auto document = std::make_unique<PoDoFo::PdfMemDocument>();
    document->LoadFromDevice(PoDoFo::PdfRefCountedInputDevice(device.release()), false);
    return document;
}
