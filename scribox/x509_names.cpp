/*
 * Turns certificate fields into text for display and matching: simple names, a SHA-1 thumbprint in
 * hexadecimal, dates, and an expiry test against a given time.
 */
#include "scribox/x509_names.h"

#include <cstdio>
#include <cwctype>

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

namespace scribox {
namespace {

// Takes the first entry of the given attribute and converts it to UTF-8. A missing entry and a
// failed conversion both give "", so simpleName moves on to its next attribute.
std::string firstEntry(const X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return "";
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) return "";
    std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

} // namespace

std::string simpleName(const X509_NAME* name)
{
    if (name == nullptr) return "";
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        std::string text = firstEntry(name, nid);
        if (!text.empty()) return text;
    }
    return "";
}

std::string thumbprintOf(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), digest, &length) != 1) return "";
    std::string text;
    // Room for two hex digits plus the terminating NUL. SHA-1's 20 bytes give 40 characters.
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

std::wstring normalisedThumbprint(const std::wstring& text)
{
    std::wstring result;
    for (wchar_t c : text) {
        // The no-break space is dropped explicitly, since iswspace may not count it. Only ASCII a
        // to z are upper-cased.
        if (std::iswspace(static_cast<wint_t>(c)) || c == L'\u00A0') continue;
        result += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    return result;
}

std::string dateText(const ASN1_TIME* time)
{
    struct tm parts {};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return "?";
    char text[48];
    // tm_mon counts from 0 and tm_year from 1900, so 5 and 124 print as month 06 and year 2024.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900);
    return text;
}

bool hasExpired(X509* certificate, std::time_t now)
{
    // X509_cmp_time is negative when notAfter falls before now.
    return X509_cmp_time(X509_get0_notAfter(certificate), &now) < 0;
}

} // namespace scribox
