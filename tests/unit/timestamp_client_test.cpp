/*
 * Tests attaching an RFC 3161 time stamp token to a CMS signer, using a local test server that one
 * fixture starts for the whole suite. Each test makes a fresh self-signed software key and
 * detached CMS signature, and attachTimeStamp adds the token as an unsigned attribute. The openssl
 * command line then checks that the token verifies over the signature value, names SHA-256,
 * carries a nonce and includes the server's certificate. A parameterized suite points the request
 * at server paths and URLs that must each fail with an EngineError and leave no attribute behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "scribox/scribox.h"
#include "scribox/timestamp_client.h"
#include "tests/support/test_support.h"
#include "tests/support/tsa_server.h"

using namespace testsupport;

namespace {

// A detached CMS signature made with a throwaway software key: the signer that the engine
// hands over once the token has signed.
struct SignedMessage {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    CMS_ContentInfo* cms = nullptr;

    SignedMessage()
    {
        // The certificate is self-issued on a P-256 key, valid for one hour from now, and signed
        // with that same key.
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        // The version field counts from zero, so 2 marks an X.509 v3 certificate.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 7);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("signer"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_set_pubkey(certificate, key);
        X509_sign(certificate, key, EVP_sha256());
        BIO* content = BIO_new_mem_buf("document bytes", -1);
        // CMS_DETACHED leaves the content out, so verifying later needs the same bytes again.
        // CMS_BINARY signs them without line-ending translation.
        cms = CMS_sign(certificate, key, nullptr, content, CMS_BINARY | CMS_DETACHED);
        BIO_free(content);
    }
    // OpenSSL's free functions accept null, so a failed construction is released too.
    ~SignedMessage()
    {
        CMS_ContentInfo_free(cms);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    // CMS_sign with one certificate creates one signer info, taken here at index 0.
    CMS_SignerInfo* signer() const { return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0); }

    // These raw signature bytes are what the token's message imprint must hash, which openssl ts
    // -verify -data checks.
    std::string signatureValue() const
    {
        const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer());
        return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                           static_cast<size_t>(ASN1_STRING_length(value)));
    }

    int timeStampAttributes() const
    {
        int count = 0;
        // Each call resumes after index at and returns -1 when none is left, so a duplicate token
        // would count 2.
        for (int at = -1; (at = CMS_unsigned_get_attr_by_NID(signer(), NID_id_smime_aa_timeStampToken, at)) >= 0;) ++count;
        return count;
    }

    // The DER of the embedded token, as it will stand in the PDF's signature.
    std::string timeStampToken() const
    {
        const int at = CMS_unsigned_get_attr_by_NID(signer(), NID_id_smime_aa_timeStampToken, -1);
        if (at < 0) return {};
        X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(signer(), at);
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        // For a SEQUENCE, OpenSSL keeps the whole DER encoding, tag included, in value.sequence,
        // so these bytes are the complete token.
        if (value == nullptr || value->type != V_ASN1_SEQUENCE) return {};
        return std::string(reinterpret_cast<const char*>(value->value.sequence->data),
                           static_cast<size_t>(value->value.sequence->length));
    }
};

class TimeStampClient : public ::testing::Test {
protected:
    // One server is created before the suite's first test and deleted after its last, and all
    // tests share its URLs.
    static void SetUpTestSuite() { server = new TsaServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static TsaServer* server;
};
TsaServer* TimeStampClient::server = nullptr;

TEST_F(TimeStampClient, EmbedsATokenOverTheSignatureValueThatOpenSslVerifies)
{
    SignedMessage message;
    ASSERT_NE(message.cms, nullptr);
    scribox::attachTimeStamp(message.signer(), server->url());

    ASSERT_EQ(message.timeStampAttributes(), 1);
    TempFolder work;
    writeFile(work.file("token.der"), message.timeStampToken());
    writeFile(work.file("signature.bin"), message.signatureValue());
    // -token_in reads a bare token rather than a full response. -data hashes the signature file
    // and compares it with the imprint. The single quotes keep the paths intact through the shell.
    const RunResult verified = runShell("openssl ts -verify -token_in -in '" + work.file("token.der") + "' -data '" +
                                        work.file("signature.bin") + "' -CAfile '" + server->caCertificate() + "'");
    EXPECT_EQ(verified.exitStatus, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("Verification: OK"), std::string::npos) << verified.out << verified.err;

    // The token is over SHA-256 and carries the TSA certificate, as certReq asked.
    const RunResult shown = runShell("openssl ts -reply -token_in -in '" + work.file("token.der") + "' -token_out -text");
    EXPECT_NE(shown.out.find("Hash Algorithm: sha256"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Nonce: 0x"), std::string::npos) << shown.out;
    const RunResult certificates = runShell("openssl pkcs7 -inform DER -in '" + work.file("token.der") + "' -print_certs");
    EXPECT_NE(certificates.out.find("Tessalograph Test TSA"), std::string::npos) << certificates.out;

    // The unsigned attribute leaves the signature itself intact.
    BIO* content = BIO_new_mem_buf("document bytes", -1);
    // CMS_NO_SIGNER_CERT_VERIFY skips the chain check of the self-signed certificate. A result of
    // 1 shows the signature still verifies after the unsigned attribute was added.
    EXPECT_EQ(CMS_verify(message.cms, nullptr, nullptr, content, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY), 1);
    BIO_free(content);
}

struct FailureCase {
    const char* name;
    // The URL is built from the shared server, so a case can name one of its paths or ignore it.
    std::string (*url)(const TsaServer&);
};

// gtest prints a parameter with this, showing the case name in failure output.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TimeStampFailures : public TimeStampClient, public ::testing::WithParamInterface<FailureCase> {};

// Every failure is an engine error, and the signature is left without a token: never a
// signature that silently lacks the time stamp that was asked for.
TEST_P(TimeStampFailures, FailWithoutAddingAnything)
{
    SignedMessage message;
    const std::string url = GetParam().url(*server);
    try {
        scribox::attachTimeStamp(message.signer(), url);
        FAIL() << "no failure for " << url;
    } catch (const scribox::EngineError& error) {
        const std::string text = error.what();
        EXPECT_FALSE(text.empty());
        // The message must not repeat the server's host, checked here by its literal text.
        EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << "the server's address is a setting: " << text;
    }
    EXPECT_EQ(message.timeStampAttributes(), 0);
}

// unusedLocalPort yields a local port with no listener, so the connection itself fails.
std::string unreachable(const TsaServer&) { return "http://127.0.0.1:" + std::to_string(unusedLocalPort()) + "/TSAServer.aspx"; }

// The last lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeStampFailures,
    ::testing::Values(
        FailureCase{"refused", [](const TsaServer& s) { return s.url("/reject"); }},
        FailureCase{"tokenForAnotherRequest", [](const TsaServer& s) { return s.url("/mismatch"); }},
        FailureCase{"tokenSignatureBroken", [](const TsaServer& s) { return s.url("/tampered"); }},
        FailureCase{"httpError", [](const TsaServer& s) { return s.url("/error"); }},
        FailureCase{"notATimeStampResponse", [](const TsaServer& s) { return s.url("/garbage"); }},
        FailureCase{"notFound", [](const TsaServer& s) { return s.url("/nothing-here"); }},
        FailureCase{"nobodyListening", unreachable},
        FailureCase{"emptyUrl", [](const TsaServer&) { return std::string(); }},
        FailureCase{"relativeUrl", [](const TsaServer&) { return std::string("127.0.0.1/TSAServer.aspx"); }},
        FailureCase{"otherProtocol", [](const TsaServer&) { return std::string("ftp://127.0.0.1/TSAServer.aspx"); }},
        FailureCase{"fileUrl", [](const TsaServer&) { return std::string("file:///etc/hostname"); }},
        FailureCase{"malformedUrl", [](const TsaServer&) { return std::string("http://127.0.0.1:notaport/x"); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
