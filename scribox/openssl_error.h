#pragma once
#include <string>

namespace scribox {

// The text of OpenSSL's most recent error, or whenNone; the thread's error queue is emptied.
std::string takeOpenSslError(const char* whenNone = "raison inconnue");

} // namespace scribox
