/*
 * Builds a detached CMS SignedData over a given SHA-256 digest. OpenSSL lays out the structure,
 * but the signature value is produced here. makeDetachedCms adds a signer without letting OpenSSL
 * sign, then adds the content-type and message-digest attributes. It encodes the signed attributes
 * as their DER SET OF and signs that encoding with the key through EVP. It checks the result
 * against the certificate's public key and stores it in the SignerInfo. Finally it optionally
 * attaches a time stamp and serialises the whole. estimatedCmsSize gives the room a caller
 * reserves for the result.
 */
#include "scribox/cms_signature.h"

#include "scribox/openssl_error.h"

#include <algorithm>
#include <memory>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "scribox/scribox.h"
#include "scribox/timestamp_client.h"

namespace scribox {
namespace {

using Bytes = std::string;

Bytes derOf(const X509_ATTRIBUTE* attribute)
{
    unsigned char* der = nullptr;
    // With a null output pointer, i2d allocates the buffer; it is copied and then released with
    // OPENSSL_free.
    const int length = i2d_X509_ATTRIBUTE(const_cast<X509_ATTRIBUTE*>(attribute), &der);
    if (length <= 0) throw EngineError("les attributs signes ne peuvent pas etre encodes");
    Bytes bytes(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// Short form below 128: 0x7F gives the single byte 7F. Otherwise the long form is a count byte
// with the high bit set, followed by big-endian digits: 300 gives 82 01 2C.
void appendDerLength(Bytes& out, size_t length)
{
    if (length < 0x80) {
        out += static_cast<char>(length);
        return;
    }
    Bytes digits;
    for (; length > 0; length >>= 8) digits.insert(digits.begin(), static_cast<char>(length & 0xFF));
    out += static_cast<char>(0x80 | digits.size());
    out += digits;
}

// The signed attributes as the DER SET OF that the signature covers: elements sorted by
// their encodings, as DER requires and as the encoder of the CMS will write them.
Bytes signedAttributesDer(CMS_SignerInfo* signerInfo)
{
    std::vector<Bytes> elements;
    for (int i = 0; i < CMS_signed_get_attr_count(signerInfo); ++i) elements.push_back(derOf(CMS_signed_get_attr(signerInfo, i)));
    // Bytes are compared as unsigned, since char may be signed. Otherwise an encoding holding a
    // byte of 0x80 or more would sort before a smaller one.
    std::sort(elements.begin(), elements.end(), [](const Bytes& a, const Bytes& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    Bytes content;
    for (const auto& element : elements) content += element;
    // The signature is computed over the attributes under the universal SET tag 0x31, not under
    // the tag they carry inside the SignerInfo.
    Bytes set(1, '\x31');
    appendDerLength(set, content.size());
    return set + content;
}

// EVP_DigestSign hashes the data with SHA-256 and signs the result in one call. The buffer starts
// at EVP_PKEY_get_size, the largest possible signature. It is then cut to the length actually
// written, which can be shorter, as with ECDSA.
Bytes signOnToken(const Bytes& data, EVP_PKEY* key)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) {
        throw EngineError("la signature ne peut pas etre preparee avec la cle du jeton (" + takeOpenSslError() + ")");
    }
    size_t length = static_cast<size_t>(EVP_PKEY_get_size(key));
    Bytes signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        throw EngineError("le jeton n'a pas pu signer (" + takeOpenSslError() + ")");
    }
    signature.resize(length);
    return signature;
}

// A token fault or a certificate that does not belong to the key shows here, before the
// document carries a signature nobody can verify.
void checkSignature(const Bytes& data, const Bytes& signature, X509* certificate)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const bool valid = context &&
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(certificate)) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    // A failed verification leaves entries in the error queue. Clearing them keeps them out of a
    // later takeOpenSslError.
    ERR_clear_error();
    if (!valid) throw EngineError("la signature faite par le jeton ne correspond pas a la cle publique du certificat");
}

// i2d_X509 with a null output only measures the encoding. A negative result on failure counts as
// 0.
int derSize(X509* certificate) { return std::max(0, i2d_X509(certificate, nullptr)); }

} // namespace

std::size_t estimatedCmsSize(const CmsSigner& signer)
{
    // 1024 bytes covers the attributes, algorithm identifiers and structure. Example: a 1500-byte
    // certificate, two 1200-byte issuers and a 2048-bit RSA key (256 bytes) give 1024 + 1500 +
    // 2400 + 256 = 5180. With a time-stamp URL this becomes 11324.
    std::size_t size = 1024 + static_cast<std::size_t>(derSize(signer.certificate));
    for (X509* issuer : signer.issuers) size += static_cast<std::size_t>(derSize(issuer));
    if (signer.key != nullptr) size += static_cast<std::size_t>(std::max(0, EVP_PKEY_get_size(signer.key)));
    // A time-stamp token carries the server's own certificates: a few kilobytes.
    if (!signer.timeStampUrl.empty()) size += 6144;
    return size;
}

std::string makeDetachedCms(const unsigned char (&digest)[Sha256Length], const CmsSigner& signer)
{
    // Emptying the queue first makes any error text taken below belong to this signature.
    ERR_clear_error();
    const unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, flags), CMS_ContentInfo_free);
    if (!cms) throw EngineError("la signature CMS ne peut pas etre creee (" + takeOpenSslError() + ")");
    // CMS_CADES adds signing-certificate-v2; CMS_PARTIAL keeps OpenSSL from signing (it
    // would add a signing time, which PAdES forbids).
    CMS_SignerInfo* signerInfo = CMS_add1_signer(cms.get(), signer.certificate, signer.key, EVP_sha256(), flags | CMS_CADES);
    if (signerInfo == nullptr) {
        throw EngineError("le certificat ou sa cle ne conviennent pas a une signature CMS (" + takeOpenSslError() + ")");
    }
    for (X509* issuer : signer.issuers) {
        if (CMS_add1_cert(cms.get(), issuer) != 1) ERR_clear_error();  // already there: fine
    }
    // The message digest is the caller's digest of the document. These attributes, plus the
    // signing-certificate-v2 added by CMS_CADES, are all the signed attributes.
    if (CMS_signed_add1_attr_by_NID(signerInfo, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1) != 1 ||
        CMS_signed_add1_attr_by_NID(signerInfo, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest,
                                    static_cast<int>(Sha256Length)) != 1) {
        throw EngineError("les attributs signes ne peuvent pas etre ajoutes (" + takeOpenSslError() + ")");
    }

    // Every signed attribute must already be present here, because the signature covers exactly
    // this encoding. An attribute added later would make it fail to verify.
    const Bytes attributes = signedAttributesDer(signerInfo);
    const Bytes signature = signOnToken(attributes, signer.key);
    checkSignature(attributes, signature, signer.certificate);
    if (ASN1_STRING_set(CMS_SignerInfo_get0_signature(signerInfo), signature.data(), static_cast<int>(signature.size())) != 1) {
        throw EngineError("la valeur de signature ne peut pas etre enregistree");
    }

    // Comes after the signature value is stored, since that is the value a signature time stamp is
    // taken over.
    if (!signer.timeStampUrl.empty()) attachTimeStamp(signerInfo, signer.timeStampUrl);

    unsigned char* der = nullptr;
    // i2d allocates the output; the bytes are copied into the string and the buffer freed.
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0) throw EngineError("la signature CMS ne peut pas etre encodee (" + takeOpenSslError() + ")");
    std::string result(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return result;
}

} // namespace scribox
