#pragma once
#include <array>
#include <optional>
#include <string>

// The installation's settings. An entry that is missing, unreadable or malformed is absent.
struct Settings {
    std::array<std::optional<std::string>, 20> keyTable;  // sixteen printable ASCII characters each
    std::optional<std::string> cipherIV;
    std::optional<std::string> timeStampServerUrl;
    std::optional<std::string> pkcs11Module;
};

// The settings file: $TESSALOGRAPH_CONFIG when set, else tessalograph.ini in programFolder.
std::string settingsFilePath(const std::string& programFolder);

// Reads the file; a missing or unreadable file, or one that is not a regular file (a FIFO, a
// device), gives settings with every entry absent.
Settings readSettingsFile(const std::string& path);
