#include "app/certification_step.h"

#include "app/missing_step.h"

void certifyDocument(const RunParameters&, const SignatureZone&, const std::string&, const Settings&, int32_t&)
{
    throw MissingStep("apposition du certificat");
}
