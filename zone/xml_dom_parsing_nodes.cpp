#include "zone/xml_dom_parsing_nodes.h"

int32_t XMLDOMParsingNodes(const char*, const char*, const char*, int32_t, int32_t, int32_t, int32_t*, int32_t*,
                           int32_t*, int32_t*, int32_t*)
{
    return -1;
}
