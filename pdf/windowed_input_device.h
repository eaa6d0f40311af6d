#pragma once
// PoDoFo's input device over bytes seen through a window that can move.
#include <cstddef>
#include <cstdint>
#include <ios>
#include <memory>

#include <podofo/podofo.h>

// Where the device's bytes come from: a view of some of them.
class ByteWindow {
public:
    virtual ~ByteWindow() = default;
    virtual uint64_t size() const = 0;
    // Moves the view so that it holds `position` (< size()); a view that ends at or before
    // `position` means that the bytes end there.
    virtual void moveTo(uint64_t position) = 0;

    const unsigned char* data = nullptr;  // the bytes in view
    uint64_t start = 0;                   // the position of data[0]
    size_t length = 0;
};

// PoDoFo reads its input one character at a time through GetChar and Look. Over a
// std::istream each of those builds a sentry and calls through the stream buffer, and over a
// file each Look seeks twice; this device reads from the window directly. It keeps the state
// rules of a std::istream reading the same bytes (end-of-file and failure flags, a failed
// stream refusing to seek or tell until it is cleared), which the parser's handling of
// damaged files depends on.
class WindowedInputDevice : public PoDoFo::PdfInputDevice {
public:
    explicit WindowedInputDevice(std::unique_ptr<ByteWindow> window);

    std::streamoff Tell() const override;
    int GetChar() const override;
    int Look() const override;
    void Seek(std::streamoff offset, std::ios_base::seekdir from = std::ios_base::beg) override;
    std::streamoff Read(char* buffer, std::streamsize length) override;
    bool Eof() const override;
    bool Bad() const override;
    void Clear(std::ios_base::iostate state = std::ios_base::goodbit) const override;

private:
    // What a std::istream's sentry does: a stream that is not good fails the operation.
    bool sentry() const;
    // The bytes in view from the position on, after moving the window if needed; 0 at the end.
    size_t available() const;

    std::unique_ptr<ByteWindow> window_;
    mutable uint64_t position_ = 0;
    mutable std::ios_base::iostate state_ = std::ios_base::goodbit;
};
