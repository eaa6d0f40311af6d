#include "app/cleaning_step.h"

#include "app/missing_step.h"

void runCleaningStep(const std::string&, const WorkFiles&, StampingObjects&) { throw MissingStep("nettoyage PDF"); }
