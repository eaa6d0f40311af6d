#pragma once
// A PoDoFo output device that writes into a byte vector, so that the signed document is
// built once, in the buffer the engine hands back.
#include <cstdarg>
#include <vector>

#include <podofo/podofo.h>

namespace scribox {

class VectorOutputDevice : public PoDoFo::PdfOutputDevice {
public:
    explicit VectorOutputDevice(std::vector<unsigned char>& bytes) : bytes_(bytes), position_(bytes.size()) {}
    size_t GetLength() const override { return bytes_.size(); }
    void PrintV(const char* format, long length, va_list arguments) override;
    void Write(const char* data, size_t length) override;
    size_t Read(char* data, size_t length) override;
    void Seek(size_t offset) override;
    size_t Tell() const override { return position_; }
    void Flush() override {}

private:
    std::vector<unsigned char>& bytes_;
    size_t position_;
};

} // namespace scribox
