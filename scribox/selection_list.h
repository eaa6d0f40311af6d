#pragma once
// The certificate-selection list on the console: the run's one interactive moment.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace scribox {

struct ListedCertificate {
    std::string subject;     // simple name
    std::string issuer;      // simple name
    std::string validFrom;   // dd/mm/yyyy
    std::string validUntil;  // dd/mm/yyyy
    bool expired = false;
    std::string thumbprint;
};

// Shows title, message, the numbered list and a prompt on output, and reads the choice
// from input; an entry that is not a number of the list asks again. Returns the index of
// the chosen certificate. An empty line, the end of input or an empty list fail with
// EngineError: the choice never waits on input that cannot come.
std::size_t chooseCertificate(const std::vector<ListedCertificate>& certificates, const std::string& title,
                              const std::string& message, std::istream& input, std::ostream& output);

} // namespace scribox
