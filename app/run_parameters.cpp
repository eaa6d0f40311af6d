/*
 * Reads the command-line words into RunParameters and checks them. Numbers go through readInteger,
 * which is strict. The thumbprint and pin are either taken as plain text or decrypted with a key
 * from the settings. Any missing or malformed argument ends the run with 0001 through RunEnd.
 * checkCredentials runs later and tests the raw thumbprint and pin arguments for emptiness and the
 * plain pin's format.
 */
#include "app/run_parameters.h"

#include <limits>

#include "app/credentials/credential_decryption.h"
#include "app/run_end.h"
#include "platform/system_code_page.h"

namespace {

// Only these six ASCII blanks count, whatever the locale.
bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// The argument phase ends with 0001 on any failure; this keeps the reads short.
const std::string& argumentAt(const std::vector<std::string>& args, size_t index)
{
    if (index >= args.size()) endRunWithError(errors::IncorrectArguments);
    return args[index];
}

int32_t integerArgument(const std::vector<std::string>& args, size_t index)
{
    // The word is read from the system code page before parsing: "  12 " gives 12, while "1x" ends
    // the run with 0001.
    const auto value = readInteger(fromSystemCodePage(argumentAt(args, index)));
    if (!value) endRunWithError(errors::IncorrectArguments);
    return *value;
}

// Keeps the text before the first NUL, as a round trip through the 8-bit code page does.
std::wstring cutAtNul(const std::wstring& text)
{
    return fromSystemCodePage(toSystemCodePage(text));
}

std::wstring decryptArgument(const std::string& argument, int32_t keyIndex, const Settings& settings)
{
    // Indexes outside 0 to 19 end the run with 0001.
    if (keyIndex < 0 || keyIndex > 19) endRunWithError(errors::IncorrectArguments);
    const auto& key = settings.keyTable[static_cast<size_t>(keyIndex)];
    // A key that the settings leave unset also ends the run with 0001.
    if (!key) endRunWithError(errors::IncorrectArguments);
    try {
        // Any std::exception from decryption ends the run with 0001. The result stops at its first
        // NUL.
        return cutAtNul(DecryptRJ256(fromSystemCodePage(argument), fromSystemCodePage(*key), settings.cipherIV));
    } catch (const std::exception&) {
        endRunWithError(errors::IncorrectArguments);
    }
}

// Four characters that read as an integer from 0 to 9999.
void testPin(const std::wstring& pin, bool decrypted)
{
    // Length is checked before value, so blanks and a sign count: " 42 " and "+123" pass, "42"
    // fails here, and "-001" reads as -1 and fails the range test.
    if (pin.size() != 4) endRunWithError(errors::PinNotFourDigits);
    const auto value = readInteger(pin);
    // Both texts end with the same exit code, PinMalformed; only a decrypted pin that does not
    // read as a number gets the "decrypte" text.
    if (!value) endRunWithError(decrypted ? errors::DecryptedPinNotANumber : errors::PinNotFourDigits);
    if (*value < 0 || *value > 9999) endRunWithError(errors::PinNotFourDigits);
}

} // namespace

std::optional<int32_t> readInteger(const std::wstring& text)
{
    // Accepts optional blanks, one sign, at least one digit and trailing blanks, with nothing else
    // around them.
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    const size_t firstDigit = i;
    int64_t magnitude = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Capping at INT32_MAX + 1 keeps the 64-bit magnitude from overflowing and lets
        // "-2147483648" through. "2147483648" then fails the range test below.
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
        ++i;
    }
    // An empty text, blanks alone or a lone "+" has no digit.
    if (i == firstDigit) return std::nullopt;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i != text.size()) return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

RunParameters readRunParameters(const std::vector<std::string>& args, const std::string& programFolder,
                                const Settings& settings)
{
    RunParameters parameters;
    // A twelfth argument replaces this default as given, without code-page conversion.
    parameters.imagePath = programFolder + "signature_image.jpg";
    const size_t count = args.size();

    // The mode is read first, so "2" alone ends the run with 0002 before the missing arguments are
    // noticed.
    parameters.mode = integerArgument(args, 0);
    if (parameters.mode != 0 && parameters.mode != 1) {
        endRunWithError(errors::UnsupportedMode, parameters.mode);
    }

    parameters.sourcePath = fromSystemCodePage(argumentAt(args, 1));
    parameters.destinationPath = fromSystemCodePage(argumentAt(args, 2));
    // Indexes 0 to 9 must all be present. The raw thumbprint and pin are kept here for decryption
    // and for checkCredentials.
    const std::string& thumbprintArgument = argumentAt(args, 3);
    parameters.thumbprintKeyIndex = integerArgument(args, 4);
    const std::string& pinArgument = argumentAt(args, 5);
    parameters.pinKeyIndex = integerArgument(args, 6);
    parameters.timeStamping = integerArgument(args, 7);
    parameters.reason = fromSystemCodePage(argumentAt(args, 8));
    parameters.location = fromSystemCodePage(argumentAt(args, 9));
    if (count == 12) parameters.imagePath = args[11];

    // Key index -1 means the argument is plain text.
    if (parameters.thumbprintKeyIndex == -1) {
        parameters.thumbprint = fromSystemCodePage(thumbprintArgument);
    } else {
        parameters.thumbprint = decryptArgument(thumbprintArgument, parameters.thumbprintKeyIndex, settings);
    }

    // With any other index, the pin is decrypted and tested at once only in mode 0; in mode 1 it
    // stays unset.
    if (parameters.pinKeyIndex == -1) {
        parameters.pin = fromSystemCodePage(pinArgument);
    } else if (parameters.mode == 0) {
        parameters.pin = decryptArgument(pinArgument, parameters.pinKeyIndex, settings);
        testPin(*parameters.pin, true);
    }
    return parameters;
}

void checkCredentials(const RunParameters& parameters, const std::string& thumbprintArgument,
                      const std::string& pinArgument)
{
    // The order of the checks fixes which error is reported: empty thumbprint 0014, then empty pin
    // 0015, then a plain pin's format 0016. A decrypted pin was already tested in
    // readRunParameters.
    if (thumbprintArgument.empty()) {
        endRunWithError(errors::ThumbprintEmpty);
    }
    if (pinArgument.empty()) endRunWithError(errors::PinEmpty);
    if (parameters.pinKeyIndex == -1) testPin(fromSystemCodePage(pinArgument), false);
}
