#include "app/zone_search.h"

#include "app/missing_step.h"

void searchZone(const RunParameters&, const std::string&, const ZoneSearchSettings&, SignatureZone&, int32_t&, int32_t&)
{
    throw MissingStep("recherche du pave signature");
}
