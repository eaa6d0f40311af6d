#include "pdf/windowed_input_device.h"

#include <algorithm>
#include <cstring>

WindowedInputDevice::WindowedInputDevice(std::unique_ptr<ByteWindow> window) : window_(std::move(window)) {}

bool WindowedInputDevice::sentry() const
{
    if (state_ == std::ios_base::goodbit) return true;
    state_ |= std::ios_base::failbit;
    return false;
}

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

std::streamoff WindowedInputDevice::Tell() const
{
    if (!sentry()) return -1;
    return static_cast<std::streamoff>(position_);
}

int WindowedInputDevice::GetChar() const
{
    const ByteWindow& window = *window_;
    if (state_ == std::ios_base::goodbit && position_ - window.start < window.length) {
        return window.data[position_++ - window.start];
    }
    if (!sentry()) return EOF;
    if (available() == 0) {
        state_ |= std::ios_base::eofbit | std::ios_base::failbit;
        return EOF;
    }
    return window_->data[position_++ - window_->start];
}

int WindowedInputDevice::Look() const
{
    const ByteWindow& window = *window_;
    if (state_ == std::ios_base::goodbit && position_ - window.start < window.length) {
        return window.data[position_ - window.start];
    }
    if (!sentry()) return EOF;
    if (available() == 0) {
        state_ |= std::ios_base::eofbit;
        return EOF;
    }
    return window_->data[position_ - window_->start];
}

void WindowedInputDevice::Seek(std::streamoff offset, std::ios_base::seekdir from)
{
    // A seek forgets the end of the input first; a failed stream does not move.
    state_ &= ~std::ios_base::eofbit;
    if (!sentry()) return;
    const auto size = static_cast<std::streamoff>(window_->size());
    const std::streamoff base = from == std::ios_base::beg   ? 0
                                : from == std::ios_base::cur ? static_cast<std::streamoff>(position_)
                                                             : size;
    if (offset < -base || offset > size - base) {
        state_ |= std::ios_base::failbit;
        return;
    }
    position_ = static_cast<uint64_t>(base + offset);
}

std::streamoff WindowedInputDevice::Read(char* buffer, std::streamsize length)
{
    if (!sentry() || length <= 0) return 0;
    const auto wanted = static_cast<size_t>(length);
    size_t copied = 0;
    while (copied < wanted) {
        const size_t count = std::min(available(), wanted - copied);
        if (count == 0) break;
        std::memcpy(buffer + copied, window_->data + (position_ - window_->start), count);
        position_ += count;
        copied += count;
    }
    if (copied != wanted) state_ |= std::ios_base::eofbit | std::ios_base::failbit;
    return static_cast<std::streamoff>(copied);
}

bool WindowedInputDevice::Eof() const { return (state_ & std::ios_base::eofbit) != 0; }

bool WindowedInputDevice::Bad() const { return (state_ & std::ios_base::badbit) != 0; }

void WindowedInputDevice::Clear(std::ios_base::iostate state) const { state_ = state; }
