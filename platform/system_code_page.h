#pragma once
#include <string>

// The system's 8-bit code page is UTF-8. Wide text is UTF-32 (wchar_t).
// Bytes that are not valid UTF-8 travel through wide text as U+DC80..U+DCFF
// (one code point per byte) so that any path converts back byte for byte.

// Wide text to 8-bit text; the conversion stops at the first NUL character.
std::string toSystemCodePage(const std::wstring& text);

// 8-bit text to wide text; the conversion stops at the first NUL byte.
std::wstring fromSystemCodePage(const std::string& text);

// Wide text as UTF-8 for what a reader sees (the report, the texts of a PDF): always valid
// UTF-8, unlike toSystemCodePage. A byte that was not UTF-8 (U+DC80..U+DCFF) is read as
// Windows-1252, the code page such text most likely comes from ("Approuv\xE9" gives
// "Approuvé"); any other character UTF-8 cannot hold becomes U+FFFD. Stops at the first NUL.
std::string toUtf8Text(const std::wstring& text);

// 8-bit text of any origin as valid UTF-8, by the same rule: valid UTF-8 is kept byte for byte.
std::string validUtf8Text(const std::string& text);
