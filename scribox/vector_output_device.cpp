/*
 * Writes and reads at whole-file positions: byte p of the file lives at bytes_[p - start_].
 * Example: start_ 1000 with 200 bytes puts position_ at 1200, and a 10-byte write resizes the
 * vector to 210. After Seek(1050), the same write overwrites bytes_[50..59] without growth.
 */
#include "scribox/vector_output_device.h"

#include <algorithm>
#include <cstring>

#include "pdf/formatted_output.h"

namespace scribox {

void VectorOutputDevice::PrintV(const char* format, long length, va_list arguments)
{
    writeFormattedText(*this, format, length, arguments);
}

void VectorOutputDevice::Write(const char* data, size_t length)
{
    const size_t at = position_ - start_;
    if (at + length > bytes_.size()) bytes_.resize(at + length);
    std::memcpy(bytes_.data() + at, data, length);
    position_ += length;
}

size_t VectorOutputDevice::Read(char* data, size_t length)
{
    const size_t at = position_ - start_;
    // Reading at the end, or past it, copies nothing and returns 0.
    const size_t count = std::min(length, at < bytes_.size() ? bytes_.size() - at : 0);
    std::memcpy(data, bytes_.data() + at, count);
    position_ += count;
    return count;
}

void VectorOutputDevice::Seek(size_t offset)
{
    // The bytes before start_ are not here to be read or written again.
    if (offset < start_ || offset > GetLength()) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_ValueOutOfRange);
    position_ = offset;
}

} // namespace scribox
