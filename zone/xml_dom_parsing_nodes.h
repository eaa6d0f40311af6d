#pragma once
#include <cstdint>

// Reads the page-analysis library's XML text and writes the signature zone (page, width,
// height, left, bottom in 1/300 inch) at each filled rectangle whose size lies strictly
// within tol percent of W x H (exchanged on a landscape page); the last match wins.
// Returns the last page number read, or -1. C1 and C2 take no part in the choice.
int32_t XMLDOMParsingNodes(const char* szXmlFlow, const char* C1, const char* C2, int32_t W, int32_t H, int32_t tol,
                           int32_t* op, int32_t* ow, int32_t* oh, int32_t* ox, int32_t* oy);
