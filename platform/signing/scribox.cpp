/*
 * A certificate wraps certificate data and is empty when it holds none; the engine keeps its
 * environment and the time-stamp setting keeps its URL, while every call that loads a document or
 * certificate, reads a name or signs fails with an EngineError.
 */
#include "platform/signing/scribox.h"

namespace scribox {

struct CertificateData {};
struct Scribox::State {};

X509Certificate2::X509Certificate2() = default;
X509Certificate2::X509Certificate2(std::shared_ptr<const CertificateData> data) : data_(std::move(data)) {}
// A default-constructed certificate holds no data and so reports empty.
bool X509Certificate2::empty() const { return !data_; }
std::wstring X509Certificate2::GetNameInfo(int, bool) const { throw EngineError("the signing engine is not built yet"); }

void TSAConfiguration::setServerURL(const std::string& url) { serverUrl_ = url; }

std::string defaultPkcs11Module() { return "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so"; }

Scribox::Scribox(EngineEnvironment environment) : environment_(environment) {}
Scribox::~Scribox() = default;
void Scribox::LoadPDFDocument(std::vector<unsigned char>) { throw EngineError("the signing engine is not built yet"); }
X509Certificate2 Scribox::LoadCertificate(bool, int, const std::wstring&, int)
{
    throw EngineError("the signing engine is not built yet");
}
X509Certificate2 Scribox::LoadCertificate(bool, const std::wstring&, const std::wstring&, const std::wstring&, int)
{
    throw EngineError("the signing engine is not built yet");
}
std::vector<unsigned char> Scribox::ApplyDigitalSignature() { throw EngineError("the signing engine is not built yet"); }

} // namespace scribox
