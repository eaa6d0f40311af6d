#pragma once
#include <string>

// printf-style formatting into a string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text to standard output as it stands and flushes it, so that the
// lines keep their order with those of a child process sharing the console.
void emit(const std::string& text);
