/*
 * Turns OpenSSL's most recent queued error into text and empties the thread's queue.
 */
#include "scribox/openssl_error.h"

#include <openssl/err.h>

namespace scribox {

std::string takeOpenSslError(const char* whenNone)
{
    // Peeking does not remove the error, hence the clear. A code of 0 means the queue was empty.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return whenNone;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace scribox
