// The zone reader on any text, with the values the zone search passes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zone/xml_dom_parsing_nodes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader prints its load message on standard output for every text that is not XML.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t page = -1, width = -1, height = -1, left = -1, bottom = -1;
    XMLDOMParsingNodes(text.c_str(), "#d9d9d9", "#d7", 530, 390, 25, &page, &width, &height, &left, &bottom);
    return 0;
}
