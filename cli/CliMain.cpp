// tarlo-cli: the recogniser's companion on the command line (train, recognize, features, info,
// probe, serve, act).
#include "CliCommands.h"

#include "cmdline/Version.h"
#include "session/NameForms.h"

#include <cstdio>
#include <cstring>

namespace {

// Picks the subcommand named by the first argument and runs it on the rest of the command line,
// its return value becoming the exit status. The lookup in main and the list in Usage walk the
// same table, so a new row is both callable and listed.
struct Subcommand {
    const char* name;
    int (*run)(int, char**);
    const char* summary; // one line; each subcommand's --help says the rest
};

const Subcommand kSubcommands[] = {
    {"train", tarlo::cli::RunTrain, "train a network and save it (--home: the window's, from its files)"},
    {"recognize", tarlo::cli::RunRecognize, "name each stroke of a file or of stdin"},
    {"features", tarlo::cli::RunFeatures, "print each stroke's resampled points and features"},
    {"info", tarlo::cli::RunInfo, "print what a network file holds"},
    {"probe", tarlo::cli::RunProbe, "watch the bus, and send lines of stdin on it"},
    {"serve", tarlo::cli::RunServe, "answer other agents' strokes on the bus, without a display"},
    {"act", tarlo::cli::RunAct, "run a command for each gesture announced on the bus"},
};

int Usage(std::FILE* out)
{
    std::fprintf(out, "usage: tarlo-cli COMMAND [OPTION]... [ARGUMENT]...\n"
                      "commands (tarlo-cli COMMAND --help says more of each):\n");
    for (const Subcommand& command : kSubcommands)
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out, "  --version  print the version\n");
    // Help that was asked for goes to stdout and succeeds; after a mistake it goes to stderr with
    // status 2.
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    tarlo::InstallNameForms();
    // Must come before the first use of argv[1].
    if (argc < 2)
        return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Usage(stdout);
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarlo-cli %s\n", tarlo::kVersion);
        return 0;
    }
    for (const Subcommand& command : kSubcommands) {
        // The subcommand gets neither the program's name nor its own: for "tarlo-cli info
        // test.dat" it sees argc 1 and argv[0] "test.dat".
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "tarlo-cli: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
