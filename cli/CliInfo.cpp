// tarlo-cli info FILE: what a network file holds: its form, its layer sizes, its taught strokes
// and its gesture set in output order, each built-in gesture marked as such.
#include "CliCommands.h"
#include "CliCommon.h"

#include "training/GestureNetwork.h"

#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

// Loads a single network file and reports on stdout what it holds, as labelled lines followed by
// one line a gesture. RunInfo does it all in sequence: the load must succeed before anything is
// printed, so a bad file gives only an error.
constexpr const char* kCommand = "info";
constexpr const char* kAbout = "Prints FILE's form (headerless or self-describing), its layer sizes, its taught\n"
                               "strokes and its gestures, one a line in output order.";
constexpr const char* kInput = "FILE: a network file of either form (test.dat).";

} // namespace

int RunInfo(int argc, char** argv)
{
    std::vector<std::string> files;
    const CCommandLine grammar{
        .program = "tarlo-cli info", .synopsis = "FILE", .about = kAbout, .input = kInput, .arguments = &files};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    // Checked here because no file is named by default.
    if (files.size() != 1)
        return Fail(kCommand, kExitUsage, "needs one network file");
    // The path opened is also the one printed, whatever the working directory.
    const std::string path = FullPath(files[0]);
    CGestureNetwork network;
    ENetworkFormat format = ENetworkFormat::Headerless;
    std::string error;
    if (!network.LoadNetwork(path.c_str(), &error, nullptr, &format))
        return Fail(kCommand, kExitFailure, error);

    const CGestureSet& set = network.GestureSet();
    std::printf("file: %s\n", path.c_str());
    // The version is worked out from the gestures: a file that is not headerless shows as version
    // 2 if the network has multistroke gestures, else as version 1.
    std::printf("format: %s\n", format == ENetworkFormat::Headerless
                                    ? "headerless (the weights alone, the 29 built-in gestures)"
                                : network.HasMultistrokeGestures() ? "self-describing, version 2"
                                                                   : "self-describing, version 1");
    std::printf("layers:");
    for (const std::uint16_t size : network.Perceptron().LayerSizes())
        std::printf(" %u", static_cast<unsigned>(size));
    // The leading newline closes the "layers:" line.
    std::printf("\ntaught strokes: %zu\ngestures: %zu\n", network.TaughtExamples().size(), set.Count());
    // Numbering starts at 1, so the gesture at index 0 is printed as 1.
    for (std::size_t i = 0; i < set.Count(); ++i)
        std::printf("%zu\t%s%s\n", i + 1, set.Name(i).c_str(), set.IsBuiltIn(i) ? "\t(built-in)" : "");
    // stdout may be buffered, so a full disk can show only at the flush; ferror also catches a
    // write that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(kCommand, kExitFailure, "cannot write to stdout");
    return 0;
}

} // namespace tarlo::cli
