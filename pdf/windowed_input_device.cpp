#include "pdf/windowed_input_device.h"

#include <algorithm>
#include <cstring>

WindowedInputDevice::WindowedInputDevice(std::unique_ptr<ByteWindow> window) : window_(std::move(window)) {}

size_t WindowedInputDevice::available() const
{
    ByteWindow& window = *window_;
    // Unsigned: a position before the window counts as past it.
    if (position_ - window.start < window.length) return static_cast<size_t>(window.start + window.length - position_);
    if (position_ >= window.size()) return 0;
    window.moveTo(position_);
    if (position_ - window.start < window.length) return static_cast<size_t>(window.start + window.length - position_);
    return 0;
}

std::streamoff WindowedInputDevice::Tell() const { return static_cast<std::streamoff>(position_); }

int WindowedInputDevice::GetChar() const
{
    const ByteWindow& window = *window_;
    if (position_ - window.start < window.length) return window.data[position_++ - window.start];
    if (available() == 0) {
        atEnd_ = true;
        return EOF;
    }
    return window_->data[position_++ - window_->start];
}

int WindowedInputDevice::Look() const
{
    // The file device reads a character and seeks back, which forgets the end.
    atEnd_ = false;
    const ByteWindow& window = *window_;
    if (position_ - window.start < window.length) return window.data[position_ - window.start];
    if (available() == 0) return EOF;
    return window_->data[position_ - window_->start];
}

void WindowedInputDevice::Seek(std::streamoff offset, std::ios_base::seekdir from)
{
    const auto size = static_cast<std::streamoff>(window_->size());
    const std::streamoff base = from == std::ios_base::beg   ? 0
                                : from == std::ios_base::cur ? static_cast<std::streamoff>(position_)
                                                             : size;
    if (offset < -base) {
        PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_InvalidDeviceOperation, "Failed to seek to given position in the file");
    }
    position_ = static_cast<uint64_t>(base + offset);
    atEnd_ = false;
}

std::streamoff WindowedInputDevice::Read(char* buffer, std::streamsize length)
{
    if (length <= 0) return 0;
    const auto wanted = static_cast<size_t>(length);
    size_t copied = 0;
    while (copied < wanted) {
        const size_t count = std::min(available(), wanted - copied);
        if (count == 0) break;
        std::memcpy(buffer + copied, window_->data + (position_ - window_->start), count);
        position_ += count;
        copied += count;
    }
    if (copied != wanted) atEnd_ = true;
    return static_cast<std::streamoff>(copied);
}

bool WindowedInputDevice::Eof() const { return atEnd_; }

// Nothing here fails but a window that cannot be read, which raises the library's error.
bool WindowedInputDevice::Bad() const { return false; }

// As the file device: the end is forgotten by a seek or a look, not by this.
void WindowedInputDevice::Clear(std::ios_base::iostate) const {}
