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

// PoDoFo reads its input one character at a time through GetChar and Look; over a file each
// Look seeks twice, over a std::istream each call builds a sentry. This device reads from the
// window directly, and keeps the rules of PoDoFo's own file device, which the parser's
// handling of damaged files was made with: a position may be set past the end, where reads
// find the end; the end is reported once a read has met it, and until the next seek; a look
// reports nothing; a failed read leaves no state that refuses later reads.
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
    // The bytes in view from the position on, after moving the window if needed; 0 at the end.
    size_t available() const;

    std::unique_ptr<ByteWindow> window_;
    mutable uint64_t position_ = 0;
    mutable bool atEnd_ = false;
};
