#include "scribox/secure_text.h"

#include <openssl/crypto.h>

#include "platform/system_code_page.h"

namespace scribox {

void wipe(std::string& text)
{
    // The whole capacity: earlier, longer contents may linger past the size.
    text.resize(text.capacity());
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void wipe(std::wstring& text)
{
    text.resize(text.capacity());
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

SecretText::SecretText(std::wstring& source)
{
    text_.reserve(4 * source.size() + 1);  // no reallocation, so no stray copy
    for (wchar_t& character : source) {
        if (character == 0) break;
        std::string bytes = toSystemCodePage(std::wstring(1, character));
        text_.append(bytes);
        wipe(bytes);
    }
    wipe(source);
}

SecretText::~SecretText() { wipe(text_); }

} // namespace scribox
