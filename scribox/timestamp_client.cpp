/*
 * Obtains an RFC 3161 time stamp for a CMS signer and stores it in that signer. attachTimeStamp
 * checks the URL, then makeRequest builds a request over the SHA-256 of the signature value and
 * derOf encodes it. postRequest sends it with curl, and the DER reply is parsed. checkGranted and
 * checkAnswersRequest then check the reply, and the token is added as an unsigned attribute. The
 * request object is kept alive until after the reply is checked, because verification compares the
 * reply's imprint and nonce with it. Every failure throws EngineError through fail with a French
 * reason.
 */
#include "scribox/timestamp_client.h"

#include "scribox/openssl_error.h"

#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <vector>

#include "scribox/scribox.h"

namespace scribox {
namespace {

// The connect limit covers only the connection; the total limit covers the whole transfer,
// connection included.
constexpr long connectTimeoutSeconds = 10;
constexpr long totalTimeoutSeconds = 30;
constexpr size_t largestReply = 1 << 20;  // a time-stamp reply is a few kilobytes

// Adapts an OpenSSL or curl free function to unique_ptr, so that every handle is released when
// fail throws partway through a function.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using OwnedRequest = Owned<TS_REQ, TS_REQ_free>;
using OwnedReply = Owned<TS_RESP, TS_RESP_free>;

// The server's address is a setting and stays out of every message.
[[noreturn]] void fail(const std::string& reason)
{
    // fail never returns, so code after a failed check can rely on the condition having held.
    throw EngineError("horodatage impossible : " + reason);
}

// A version-1 request over the SHA-256 digest of the signature value, with a random
// 64-bit nonce, asking for the TSA's certificate.
OwnedRequest makeRequest(const ASN1_OCTET_STRING* signatureValue)
{
    // EVP_MAX_MD_SIZE fits any digest; SHA-256 fills 32 bytes of it and sets digestLength to 32.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(ASN1_STRING_get0_data(signatureValue), static_cast<size_t>(ASN1_STRING_length(signatureValue)),
                   digest, &digestLength, EVP_sha256(), nullptr) != 1) {
        return nullptr;
    }
    OwnedRequest request(TS_REQ_new());
    Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
    Owned<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
    unsigned char nonceBytes[8];
    // Any allocation or random-source failure returns null; attachTimeStamp then reports whatever
    // OpenSSL left in its error queue.
    if (!request || !imprint || !algorithm || RAND_bytes(nonceBytes, sizeof nonceBytes) != 1) return nullptr;
    // Clearing the top bit keeps the DER INTEGER positive, and setting 0x40 makes the first byte
    // nonzero, so BN_bin2bn keeps all 8 bytes: a first byte of 0xFF becomes 0x7F and 0x00 becomes
    // 0x40.
    nonceBytes[0] &= 0x7f;
    nonceBytes[0] |= 0x40;  // positive and never shorter than 8 bytes
    Owned<BIGNUM, BN_free> nonceNumber(BN_bin2bn(nonceBytes, sizeof nonceBytes, nullptr));
    Owned<ASN1_INTEGER, ASN1_INTEGER_free> nonce(
        nonceNumber ? BN_to_ASN1_INTEGER(nonceNumber.get(), nullptr) : nullptr);
    // The TS setters store copies, so imprint, algorithm and nonce are still freed by their owners
    // here. Any step that fails returns null.
    if (!nonce || X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) != 1 ||
        TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1 ||
        TS_MSG_IMPRINT_set_msg(imprint.get(), digest, static_cast<int>(digestLength)) != 1 ||
        TS_REQ_set_version(request.get(), 1) != 1 || TS_REQ_set_msg_imprint(request.get(), imprint.get()) != 1 ||
        TS_REQ_set_nonce(request.get(), nonce.get()) != 1 || TS_REQ_set_cert_req(request.get(), 1) != 1) {
        return nullptr;
    }
    return request;
}

// curl write callback, called once per received chunk of size*count bytes. The running total may
// reach largestReply exactly, and one byte more is refused.
size_t collectReply(char* data, size_t size, size_t count, void* userData)
{
    auto* reply = static_cast<std::vector<unsigned char>*>(userData);
    const size_t length = size * count;
    if (reply->size() + length > largestReply) return 0;  // makes curl stop with an error
    reply->insert(reply->end(), data, data + length);
    return length;
}

// POSTs the DER request; only http and https, no redirection, bounded waits.
std::vector<unsigned char> postRequest(const std::string& url, const std::vector<unsigned char>& query)
{
    Owned<CURL, curl_easy_cleanup> curl(curl_easy_init());
    if (!curl) fail("le client HTTP ne peut pas demarrer");
    std::vector<unsigned char> reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/timestamp-query");
    headers = curl_slist_append(headers, "Accept: application/timestamp-reply");
    Owned<curl_slist, curl_slist_free_all> ownedHeaders(headers);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only the listed schemes are allowed. A 3xx answer is not followed, so it reaches the status
    // check and fails. NOSIGNAL makes the timeouts work without signals.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, totalTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the body, so query must stay alive until curl_easy_perform returns,
    // which the caller's reference guarantees.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, query.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(query.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) fail(std::string("le serveur d'horodatage est injoignable (") + curl_easy_strerror(result) + ")");
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Any status other than 200 fails, including other 2xx codes.
    if (status != 200) fail("le serveur d'horodatage a repondu HTTP " + std::to_string(status));
    return reply;
}

void checkGranted(TS_RESP* reply)
{
    // PKIStatus 0 is granted and 1 is granted with modifications; every other status is a refusal.
    // A granted reply can still lack a token, which the next check catches.
    const ASN1_INTEGER* status = TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(reply));
    const long value = ASN1_INTEGER_get(status);
    if (value != 0 && value != 1) fail("le serveur d'horodatage a refuse la demande (statut " + std::to_string(value) + ")");
    if (TS_RESP_get_token(reply) == nullptr) fail("la reponse ne contient pas de jeton d'horodatage");
}

// The token must answer our request (version, imprint, nonce) and its signature must verify
// with the TSA certificate it carries, which must be valid now and be a time-stamping
// certificate. Whether that TSA is trusted is the relying party's decision when the signature
// is validated: the signer trusts the server it was configured with, not a local store.
void checkAnswersRequest(TS_REQ* request, TS_RESP* reply)
{
    // The direct field reads below are valid only for SignedData, so the type is tested first. The
    // certificates are present only because the request asked for them.
    PKCS7* token = TS_RESP_get_token(reply);
    if (!PKCS7_type_is_signed(token) || token->d.sign == nullptr || token->d.sign->cert == nullptr ||
        sk_X509_num(token->d.sign->cert) == 0) {
        fail("le jeton d'horodatage ne contient pas le certificat du serveur");
    }
    // Each certificate carried in the token becomes a trust anchor. PARTIAL_CHAIN lets a chain end
    // at any of them, so verification needs no system roots.
    Owned<X509_STORE, X509_STORE_free> anchors(X509_STORE_new());
    if (!anchors) fail(takeOpenSslError("erreur inconnue"));
    for (int i = 0; i < sk_X509_num(token->d.sign->cert); ++i) {
        if (X509_STORE_add_cert(anchors.get(), sk_X509_value(token->d.sign->cert, i)) != 1) fail(takeOpenSslError("erreur inconnue"));
    }
    X509_STORE_set_flags(anchors.get(), X509_V_FLAG_PARTIAL_CHAIN);

    // The context takes the version, imprint and nonce from our own request. The flags then make
    // TS_RESP_verify_response compare these fields and check the token's signature.
    Owned<TS_VERIFY_CTX, TS_VERIFY_CTX_free> context(TS_REQ_to_TS_VERIFY_CTX(request, nullptr));
    if (!context) fail(takeOpenSslError("erreur inconnue"));
    TS_VERIFY_CTX_add_flags(context.get(), TS_VFY_SIGNATURE | TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    TS_VERIFY_CTX_set_store(context.get(), anchors.release());  // the context owns it now
    // Clears the error queue, so that the error taken after a failed verification comes from that
    // call and not from earlier leftovers.
    ERR_clear_error();
    if (TS_RESP_verify_response(context.get(), reply) != 1) {
        fail("la reponse ne correspond pas a la demande ou sa signature est invalide (" + takeOpenSslError("erreur inconnue") + ")");
    }
}

// With a null output pointer, i2d allocates the buffer itself, and it is freed with OPENSSL_free
// after the copy. An empty vector signals an encoding failure.
std::vector<unsigned char> derOf(TS_REQ* request)
{
    unsigned char* der = nullptr;
    const int length = i2d_TS_REQ(request, &der);
    if (length <= 0) return {};
    std::vector<unsigned char> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

} // namespace

// The scheme is everything before the first "://" and is compared in lower case, so "HTTPS"
// passes. Something other than '/', '?' or '#' must follow the separator, so a text that ends at
// "://" fails.
bool isAbsoluteHttpUrl(const std::string& url)
{
    const auto schemeEnd = url.find("://");
    std::string scheme = schemeEnd == std::string::npos ? "" : url.substr(0, schemeEnd);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // When "://" is missing, the scheme is empty and && stops before schemeEnd (npos) is used as
    // an index.
    bool valid = (scheme == "http" || scheme == "https") && url.size() > schemeEnd + 3 &&
                 url[schemeEnd + 3] != '/' && url[schemeEnd + 3] != '?' && url[schemeEnd + 3] != '#';
    // Printable ASCII only: no blank, no control character that a transfer library would
    // read its own way.
    for (char c : url) valid = valid && static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    return valid;
}

// This must be called once the signer holds its signature value, since the imprint covers those
// bytes. The token goes into an unsigned attribute, so adding it leaves the signature valid.
void attachTimeStamp(CMS_SignerInfo* signer, const std::string& url)
{
    if (!isAbsoluteHttpUrl(url)) fail("l'adresse du serveur d'horodatage n'est pas une URL http ou https absolue");
    // A null signer is treated the same as a signer that has no value yet.
    const ASN1_OCTET_STRING* signatureValue = signer ? CMS_SignerInfo_get0_signature(signer) : nullptr;
    if (signatureValue == nullptr || ASN1_STRING_length(signatureValue) <= 0) {
        fail("la signature n'a pas encore de valeur a horodater");
    }
    OwnedRequest request = makeRequest(signatureValue);
    if (!request) fail("la demande ne peut pas etre preparee (" + takeOpenSslError("erreur inconnue") + ")");
    const std::vector<unsigned char> query = derOf(request.get());
    if (query.empty()) fail("la demande ne peut pas etre encodee (" + takeOpenSslError("erreur inconnue") + ")");

    const std::vector<unsigned char> answer = postRequest(url, query);
    const unsigned char* cursor = answer.data();
    // d2i advances cursor by the bytes it consumed. Requiring cursor to land exactly at the end
    // rejects bytes trailing the reply, and an empty answer fails to parse.
    OwnedReply reply(d2i_TS_RESP(nullptr, &cursor, static_cast<long>(answer.size())));
    if (!reply || cursor != answer.data() + answer.size()) fail("la reponse n'est pas une reponse d'horodatage");
    // checkGranted runs first because checkAnswersRequest dereferences the token, which
    // checkGranted has proved non-null.
    checkGranted(reply.get());
    checkAnswersRequest(request.get(), reply.get());

    unsigned char* tokenDer = nullptr;
    // The token is re-encoded as DER and stored as a SEQUENCE-typed attribute value. The attribute
    // keeps its own copy, so tokenDer is freed before the result is tested.
    const int tokenLength = i2d_PKCS7(TS_RESP_get_token(reply.get()), &tokenDer);
    if (tokenLength <= 0) fail("le jeton d'horodatage ne peut pas etre encode");
    const int added = CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE,
                                                    tokenDer, tokenLength);
    OPENSSL_free(tokenDer);
    if (added != 1) fail("le jeton d'horodatage ne peut pas etre ajoute a la signature");
}

} // namespace scribox
