#include "pdf/document_over_bytes.h"

#include <podofo/podofo.h>

#include "pdf/windowed_input_device.h"

namespace {

// All the bytes, always in view.
class BytesWindow : public ByteWindow {
public:
    explicit BytesWindow(const std::vector<unsigned char>& bytes)
    {
        data = bytes.data();
        length = bytes.size();
    }
    uint64_t size() const override { return length; }
    void moveTo(uint64_t) override {}
};

} // namespace

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes, bool forUpdate)
{
    auto document = std::make_unique<PoDoFo::PdfMemDocument>();
    document->LoadFromDevice(
        PoDoFo::PdfRefCountedInputDevice(new WindowedInputDevice(std::make_unique<BytesWindow>(bytes))), forUpdate);
    return document;
}
