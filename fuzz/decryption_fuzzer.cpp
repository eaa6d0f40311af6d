// DecryptRJ256 on any text. The first byte picks the key and IV: the settings' usual
// sixteen-character key, a 32-character key, a key of a wrong length, or an absent IV.
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/credentials/credential_decryption.h"
#include "fuzz/fuzz_inputs.h"
#include "platform/system_code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string key = fuzzinputs::key;
    std::wstring keyText = fromSystemCodePage(key);
    std::optional<std::string> iv = std::string(fuzzinputs::cipherIV);
    switch (data[0] % 4) {
    case 1: keyText = fromSystemCodePage(key + key); break;
    case 2: keyText = fromSystemCodePage(key.substr(0, 5)); break;
    case 3: iv.reset(); break;
    default: break;
    }
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const std::wstring firstLine = DecryptRJ256(fromSystemCodePage(input), keyText, iv);
        if (firstLine.find_first_of(L"\r\n") != std::wstring::npos) std::abort();  // not a first line
    } catch (const DecryptionError&) {
    }
    return 0;
}
