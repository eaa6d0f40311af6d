/*
 * Prints a ready-made message, then ends the run with errorNumber and the default pause.
 */
#include "app/run_end.h"

#include "app/console.h"

void endRunWithError(int errorNumber, const std::string& message)
{
    emit(message);
    throw RunEnd{errorNumber};
}
