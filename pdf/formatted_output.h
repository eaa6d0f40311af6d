#pragma once
// PoDoFo's PdfOutputDevice::PrintV for a device of our own: the formatted text, written
// through the device's Write.
#include <cstdarg>

#include <podofo/podofo.h>

void writeFormattedText(PoDoFo::PdfOutputDevice& device, const char* format, long length, va_list arguments);
