#include "app/file_checks.h"

#include "app/missing_step.h"

void checkFiles(const RunParameters&) { throw MissingStep("controle des fichiers"); }
WorkFiles prepareWorkFiles(const RunParameters&) { throw MissingStep("fichiers de travail"); }
void removeWorkFiles(const WorkFiles&) { throw MissingStep("fichiers de travail"); }
