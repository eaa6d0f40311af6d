#pragma once
// RFC 3161 time stamps over HTTP for a CMS signer.
#include <openssl/cms.h>
#include <string>

namespace scribox {

// An absolute http or https URL with a host, in printable ASCII.
bool isAbsoluteHttpUrl(const std::string& url);

// Asks the server at url for a time stamp over the signer's signature value (SHA-256
// imprint, random nonce, certificate requested), checks the answer and adds the token as
// the signer's unsigned signature-time-stamp attribute. Fails with EngineError.
void attachTimeStamp(CMS_SignerInfo* signer, const std::string& url);

} // namespace scribox
