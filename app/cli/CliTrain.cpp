/*
 * Answers with one line on stderr and status 1, whatever the arguments.
 */
#include "CliCommands.h"

#include <cstdio>

namespace tarlo::cli {

int RunTrain(int, char**)
{
    std::fprintf(stderr, "tarlo-cli: not available yet\n");
    return 1;
}

} // namespace tarlo::cli
