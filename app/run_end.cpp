#include "app/run_end.h"

#include "app/build_settings.h"
#include "app/console.h"
#include "platform/clock.h"

void endRunWithError(int errorNumber, const std::string& message)
{
    emit(message);
    sleepMilliseconds(duration);
    throw RunEnd{errorNumber};
}
