#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads bytes as text: UTF-8, unless a byte-order mark at the very start selects UTF-8,
// UTF-16 (little or big endian) or UTF-32 (little or big endian); the mark is not part of
// the text. Sequences that are not valid in the encoding become U+FFFD. Never fails.
std::wstring decodePlaintext(const uint8_t* bytes, size_t length);

// The characters before the first carriage return or line feed (the whole text without one).
std::wstring firstLine(const std::wstring& text);
