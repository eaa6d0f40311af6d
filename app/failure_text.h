#pragma once
#include <string>

// The descriptive text of the failure being handled (call inside a catch block).
// Knows the PDF library's own error type, which is not a standard exception.
std::string describeCurrentFailure();
