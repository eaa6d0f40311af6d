#pragma once
#include <cstdint>
#include <string>

// An attribute's text as a signed 32-bit integer, the way _wtoi reads it: leading white space,
// one optional sign, then decimal digits up to the first other character; 0 without a digit.
// A number beyond the 32-bit range gives the nearest limit.
int32_t attributeNumber(const std::string& text);
