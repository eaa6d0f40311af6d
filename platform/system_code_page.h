#pragma once
#include <string>

// The system's 8-bit code page is UTF-8. Wide text is UTF-32 (wchar_t).
// Bytes that are not valid UTF-8 travel through wide text as U+DC80..U+DCFF
// (one code point per byte) so that any path converts back byte for byte.

// Wide text to 8-bit text; the conversion stops at the first NUL character.
std::string toSystemCodePage(const std::wstring& text);

// 8-bit text to wide text; the conversion stops at the first NUL byte.
std::wstring fromSystemCodePage(const std::string& text);
