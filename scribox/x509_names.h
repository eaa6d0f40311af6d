#pragma once
// Readable facts of an X.509 certificate: simple names, validity, thumbprint.
#include <ctime>
#include <string>

#include <openssl/x509.h>

namespace scribox {

// The simple name of a distinguished name: the common name, else the first organisational
// unit, organisation or e-mail address; empty when the name has none of them.
std::string simpleName(const X509_NAME* name);

// SHA-1 of the DER certificate as 40 upper-case hexadecimal digits.
std::string thumbprintOf(X509* certificate);

// A thumbprint as typed by a user: blanks dropped, letters upper-cased. Anything else stays,
// so a text that is not 40 hexadecimal digits simply matches no certificate.
std::wstring normalisedThumbprint(const std::wstring& text);

// "dd/mm/yyyy" of a certificate time, in UTC.
std::string dateText(const ASN1_TIME* time);

bool hasExpired(X509* certificate, std::time_t now);

} // namespace scribox
