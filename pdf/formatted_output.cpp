#include "pdf/formatted_output.h"

#include <cstddef>
#include <cstdio>
#include <vector>

void writeFormattedText(PoDoFo::PdfOutputDevice& device, const char* format, long length, va_list arguments)
{
    // `length` is what the library measured for this format and these arguments.
    if (length < 0) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_InvalidDataType);
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    device.Write(text.data(), static_cast<std::size_t>(length));
}
