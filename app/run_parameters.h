#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"

// The values of the command line, held for the whole run.
struct RunParameters {
    int32_t mode = -1;  // 0 = probative signature in two steps, 1 = simple signature
    std::wstring sourcePath;
    std::wstring destinationPath;
    std::wstring thumbprint;
    int32_t thumbprintKeyIndex = -1;
    std::optional<std::wstring> pin;  // absent in mode 1 when it was passed encrypted
    int32_t pinKeyIndex = -1;
    int32_t timeStamping = 0;  // non-zero: a time stamp is asked for
    std::wstring reason;
    std::wstring location;
    std::string imagePath;  // 8-bit text
};

// Reads a whole text as a signed 32-bit integer: blanks, an optional sign, digits, blanks.
std::optional<int32_t> readInteger(const std::wstring& text);

// The argument phase: errors 0001, 0002 and 0016 end the run (RunEnd).
RunParameters readRunParameters(const std::vector<std::string>& args, const std::string& programFolder,
                                const Settings& settings);

// Mode 0 only, after the file checks: errors 0014, 0015 and 0016 end the run (RunEnd).
// thumbprintArgument and pinArgument are arguments 3 and 5 as received.
void checkCredentials(const RunParameters& parameters, const std::string& thumbprintArgument,
                      const std::string& pinArgument);
