/*
 * Hands the command-line words after the program's name to runSigning once interruption cleanup is
 * installed.
 */
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "platform/interruption.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    installInterruptionCleanup();
    return runSigning(args);
}
