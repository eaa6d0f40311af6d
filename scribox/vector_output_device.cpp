#include "scribox/vector_output_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace scribox {

void VectorOutputDevice::PrintV(const char* format, long length, va_list arguments)
{
    if (length < 0) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_InvalidDataType);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    Write(text.data(), static_cast<size_t>(length));
}

void VectorOutputDevice::Write(const char* data, size_t length)
{
    const size_t end = position_ + length;
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, data, length);
    position_ = end;
}

size_t VectorOutputDevice::Read(char* data, size_t length)
{
    const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const size_t count = std::min(length, available);
    std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

void VectorOutputDevice::Seek(size_t offset)
{
    if (offset > bytes_.size()) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_ValueOutOfRange);
    position_ = offset;
}

} // namespace scribox
