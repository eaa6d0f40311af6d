#pragma once
#include <string>

// Whole texts equal when ASCII letters are compared without their case.
bool equalIgnoringCase(const std::string& first, const std::string& second);
