/*
 * Runs pdfsig and qpdf on a signed PDF and turns their text reports into a list of problems, empty
 * when all is well. signatureProblems counts pdfsig's validation headers and requires as many
 * valid and trusted lines, and a whole-document line after the last signature; qpdfProblems
 * accepts only exit 0 with nothing on stderr and no WARNING.
 */
#include "tests/support/signature_checks.h"

namespace testsupport {
namespace {

int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    // Searching on from the end of each match counts non-overlapping occurrences, so "aa" in
    // "aaaa" counts 2.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

} // namespace

RunResult pdfsigReport(const std::string& pdfPath, const std::string& nssDatabase)
{
    return runProgram("pdfsig", {"-nssdir", nssDatabase, pdfPath});
}

std::string signatureProblems(const std::string& pdfPath, const std::string& nssDatabase)
{
    const RunResult report = pdfsigReport(pdfPath, nssDatabase);
    const std::string& out = report.out;
    const int signatures = countOf(out, "  - Signature Validation:");
    std::string problems;
    if (report.exitStatus != 0) problems += "pdfsig failed; ";
    if (signatures == 0) problems += "no signature; ";
    // Comparing counts catches one bad signature among several: two valid lines for three
    // signatures fail.
    if (countOf(out, "Signature Validation: Signature is Valid.") != signatures) problems += "a signature is not valid; ";
    if (countOf(out, "Certificate Validation: Certificate is Trusted.") != signatures) {
        problems += "a certificate is not trusted; ";
    }
    // Only text after the last "Signature #" header is searched, so an earlier signature's
    // coverage line cannot satisfy this.
    const auto last = out.rfind("Signature #");
    if (last == std::string::npos || out.find("Total document signed", last) == std::string::npos) {
        problems += "the last signature does not cover the whole document; ";
    }
    return problems.empty() ? problems : problems + "\n" + out + report.err;
}

std::string qpdfProblems(const std::string& pdfPath)
{
    const RunResult check = runProgram("qpdf", {"--check", pdfPath});
    if (check.exitStatus == 0 && check.err.empty() && check.out.find("WARNING") == std::string::npos) return "";
    return "qpdf --check: exit " + std::to_string(check.exitStatus) + "\n" + check.out + check.err;
}

} // namespace testsupport
