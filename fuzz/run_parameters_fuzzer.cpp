// The argument phase on any argument list (arguments separated by NUL bytes), with settings
// that hold a key at indexes 0 to 18. A run may end only through the error mechanism (RunEnd).
#include <cstdio>

#include "app/run_end.h"
#include "app/run_parameters.h"
#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Settings settings = fuzzinputs::settings();
    const auto args = fuzzinputs::splitArguments(data, size);
    try {
        const RunParameters parameters = readRunParameters(args, "/nonexistent/", settings);
        if (parameters.mode == 0) checkCredentials(parameters, args[3], args[5]);
    } catch (const RunEnd& end) {
        if (end.exitCode != 1 && end.exitCode != 2 && end.exitCode != 14 && end.exitCode != 15 && end.exitCode != 16) {
            std::abort();
        }
    }
    return 0;
}
