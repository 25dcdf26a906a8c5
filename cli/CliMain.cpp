// tarlo-cli: the recogniser's companion on the command line (train, recognize, features, info,
// probe, serve, act).
#include "CliCommands.h"

#include "cmdline/Version.h"
#include "session/NameForms.h"

#include <cstdio>
#include <cstring>

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};

const Subcommand kSubcommands[] = {
    {"train", tarlo::cli::RunTrain,
     "train [--iterations N] [--width W] [--out FILE] [--curve FILE] [--examples FILE] [--gestures FILE]"},
    {"recognize", tarlo::cli::RunRecognize, "recognize [--weights FILE] [--scores] [--min-score S] [FILE|-]"},
    {"features", tarlo::cli::RunFeatures, "features [--hex] [FILE|-]"},
    {"info", tarlo::cli::RunInfo, "info FILE"},
    {"probe", tarlo::cli::RunProbe, "probe [-b BUS] [-n NAME] [REGEXP...]"},
    {"serve", tarlo::cli::RunServe, "serve [-b BUS] [-n NAME] [--weights FILE] [--min-score S]"},
    {"act", tarlo::cli::RunAct, "act [-b BUS] [--allow-remote] FILE"},
};

int Usage(std::FILE* out)
{
    std::fprintf(out, "usage:\n");
    for (const Subcommand& command : kSubcommands)
        std::fprintf(out, "  tarlo-cli %s\n", command.usage);
    std::fprintf(out, "  tarlo-cli --version\n");
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    tarlo::InstallNameForms();
    if (argc < 2)
        return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Usage(stdout);
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarlo-cli %s\n", tarlo::kVersion);
        return 0;
    }
    for (const Subcommand& command : kSubcommands) {
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "tarlo-cli: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
