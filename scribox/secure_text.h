#pragma once
// Secrets (the PIN) held in memory only as long as needed and wiped afterwards.
#include <string>

namespace scribox {

// Overwrites the characters of a text, then empties it.
void wipe(std::string& text);
void wipe(std::wstring& text);

// A UTF-8 secret that is wiped when it goes. Never printed, never logged.
class SecretText {
public:
    // Takes the wide text's characters and wipes the wide text.
    explicit SecretText(std::wstring& source);
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    void clear() { wipe(text_); }

private:
    std::string text_;
};

} // namespace scribox
