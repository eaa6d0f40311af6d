/*
 * Reads the settings file whole, parses it as INI text from memory with inih, and lets a per-entry
 * callback fill a Settings value; an entry that fails its check is skipped and its field stays
 * absent.
 */
#include "platform/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ini.h>
#include <vector>

#include "platform/whole_file.h"

namespace {

bool isKeyTableEntry(const std::string& value)
{
    if (value.size() != 16) return false;
    for (unsigned char c : value) {
        if (c <= 0x20 || c >= 0x7F) return false;  // printable ASCII, no blank
    }
    return true;
}

// Accepts only 0 to 19 written without a leading zero: 7 gives 7, while 07 and 20 are refused; two
// digits at most keep atoi in range.
std::optional<int> keyIndex(const char* name)
{
    const std::string text(name);
    if (text.empty() || text.size() > 2) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    if (text.size() == 2 && text[0] == '0') return std::nullopt;
    const int index = std::atoi(name);
    if (index > 19) return std::nullopt;
    return index;
}

// Returns 1 for every entry so inih goes on parsing; a repeated key overwrites the earlier value,
// and keys of sections other than KeyTable are ignored.
int onEntry(void* user, const char* section, const char* name, const char* value)
{
    auto& settings = *static_cast<Settings*>(user);
    const std::string text(value ? value : "");
    if (std::strcmp(section, "KeyTable") == 0) {
        const auto index = keyIndex(name);
        if (index && isKeyTableEntry(text)) settings.keyTable[*index] = text;
        return 1;
    }
    if (section[0] != '\0') return 1;
    // An empty URL or module leaves its entry absent, while an empty CipherIV is kept.
    if (std::strcmp(name, "CipherIV") == 0) {
        settings.cipherIV = text;
    } else if (std::strcmp(name, "TimeStampServerUrl") == 0) {
        if (!text.empty()) settings.timeStampServerUrl = text;
    } else if (std::strcmp(name, "Pkcs11Module") == 0) {
        if (!text.empty()) settings.pkcs11Module = text;
    }
    return 1;
}

} // namespace

// programFolder is joined as it stands, so it must already end with its separator.
std::string settingsFilePath(const std::string& programFolder)
{
    const char* configured = std::getenv("TESSALOGRAPH_CONFIG");
    if (configured != nullptr && configured[0] != '\0') return configured;
    return programFolder + "tessalograph.ini";
}

Settings readSettingsFile(const std::string& path)
{
    Settings settings;
    // Read only when it is a regular file: a FIFO or a device would block or never end.
    std::vector<unsigned char> content;
    try {
        content = readWholeFile(path);
    } catch (const WholeFileError&) {
        return settings;
    }
    if (content.empty()) return settings;
    FILE* file = fmemopen(content.data(), content.size(), "r");
    if (file == nullptr) return settings;
    const int status = ini_parse_file(file, onEntry, &settings);
    std::fclose(file);
    // A positive status names a line with a syntax error; the entries read around it are kept.
    if (status < 0) return Settings();  // an I/O or memory failure while reading: nothing is trusted
    return settings;
}
