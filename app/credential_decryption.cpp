/*
 * Defines DecryptRJ256 so that every call throws DecryptionError, whatever its arguments.
 */
#include "app/credential_decryption.h"

std::wstring DecryptRJ256(const std::wstring&, const std::wstring&, const std::optional<std::string>&)
{
    throw DecryptionError("decryption not built yet");
}
