#pragma once
// Outside judges of a signed PDF: pdfsig (with an NSS database) and qpdf --check.
#include <string>

#include "tests/support/test_support.h"

namespace testsupport {

// pdfsig's report of every signature of the file, judged against the NSS database.
RunResult pdfsigReport(const std::string& pdfPath, const std::string& nssDatabase);

// Empty when pdfsig finds every signature valid, its certificate trusted and (for the last
// one) the whole document signed; otherwise what went wrong, with pdfsig's report.
std::string signatureProblems(const std::string& pdfPath, const std::string& nssDatabase);

// Empty when qpdf --check finds no error and no warning; otherwise its report.
std::string qpdfProblems(const std::string& pdfPath);

} // namespace testsupport
