#pragma once
// A test time-stamping authority (scripts/make_test_tsa.sh) served over HTTP on 127.0.0.1
// by scripts/test_tsa_server.py, on a port the system picks. The server stops when the
// object goes.
#include <string>
#include <sys/types.h>

#include "tests/support/test_support.h"

namespace testsupport {

class TsaServer {
public:
    TsaServer();
    ~TsaServer();
    TsaServer(const TsaServer&) = delete;
    TsaServer& operator=(const TsaServer&) = delete;

    // http://127.0.0.1:<port><path>; the server's own path is /TSAServer.aspx. Its other
    // paths misbehave on purpose: /reject, /mismatch, /tampered, /error, /garbage.
    std::string url(const std::string& path = "/TSAServer.aspx") const;
    std::string caCertificate() const;   // PEM root of the TSA certificate
    std::string tsaCertificate() const;  // PEM TSA certificate

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A port of 127.0.0.1 on which nothing listens (bound once, then released).
int unusedLocalPort();

} // namespace testsupport
