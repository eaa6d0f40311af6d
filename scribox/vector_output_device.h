#pragma once
// A PoDoFo output device that writes into a byte vector. The vector may stand for the part of
// a file that follows `startOffset` bytes kept elsewhere: positions are those in the whole
// file, so that an incremental update is written apart from the document it follows.
#include <cstdarg>
#include <vector>

#include <podofo/podofo.h>

namespace scribox {

class VectorOutputDevice : public PoDoFo::PdfOutputDevice {
public:
    explicit VectorOutputDevice(std::vector<unsigned char>& bytes, size_t startOffset = 0)
        : bytes_(bytes), start_(startOffset), position_(startOffset + bytes.size())
    {
    }
    size_t GetLength() const override { return start_ + bytes_.size(); }
    void PrintV(const char* format, long length, va_list arguments) override;
    void Write(const char* data, size_t length) override;
    size_t Read(char* data, size_t length) override;
    void Seek(size_t offset) override;
    size_t Tell() const override { return position_; }
    void Flush() override {}

private:
    std::vector<unsigned char>& bytes_;
    size_t start_;     // the position of bytes_[0]
    size_t position_;  // in the whole file
};

} // namespace scribox
