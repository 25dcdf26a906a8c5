// tarlo-cli recognize [--home] [--weights FILE] [--scores] [--min-score S] [FILE|-]: names each stroke line
// as the desktop program does: the network loaded from FILE (default test.dat; either form, with
// its gesture set) with the logistic activation, the 17-point features, one forward pass (for a
// set of the user's own, combined with the taught strokes' second opinion), the name of
// the highest score (lowest output among equals), or "unknown" when its confidence is below S
// (and for every stroke of a network never trained). A line may hold a gesture of several strokes
// separated by '|' (CStrokeRecogniser::RecogniseGesture).
#include "CliCommands.h"
#include "CliCommon.h"

#include "training/GestureNetwork.h"
#include "training/StrokeRecognition.h"
#include "training/TrainingDefaults.h"

#include <span>
#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

constexpr const char* kCommand = "recognize";
constexpr const char* kAbout =
    "Names each stroke as the window does: the name of the highest output, or unknown below\n"
    "--min-score; rejected for a stroke of no length.";
constexpr const char* kInput =
    "FILE, or stdin without it or for -: one stroke a line, points \"x,y x,y ...\" (whole numbers)\n"
    "separated by spaces or tabs; a gesture of several strokes (at most 16) on one line, \" | \"\n"
    "between them. Output: one line a stroke, the name, and with --scores a tab then every output\n"
    "in the network's order (for a taught set of your own, then a tab and the winner's confidence).";

} // namespace

int RunRecognize(int argc, char** argv)
{
    std::string weightsPath = kWeightsFileName;
    bool scores = false;
    std::string minScoreText; // none: the network's own
    bool home = false;
    std::vector<std::string> files;
    const CCommandLineOption options[] = {
        {.name = "--home", .flag = &home, .help = kHomeHelp},
        {.name = "--weights",
         .value = &weightsPath,
         .argument = "FILE",
         .help = "the network, either form (default test.dat; with --home, its test.dat)"},
        {.name = "--scores", .flag = &scores, .help = "print every output after the name"},
        {.name = "--min-score",
         .value = &minScoreText,
         .argument = "S",
         .help = "name a stroke only when its score is at least S (0 to 1; default 0, or 0.5 with a\n"
                 "taught set of your own); otherwise print unknown"},
    };
    const CCommandLine grammar{.program = "tarlo-cli recognize",
                               .synopsis = "[FILE|-]",
                               .about = kAbout,
                               .input = kInput,
                               .options = options,
                               .arguments = &files};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    if (home && !WeightsInHome(kCommand, weightsPath))
        return weightsPath.empty() ? kExitFailure : kExitUsage;
    const std::string inputPath = files.empty() ? "" : files[0];
    float minScore = kNetworkMinScore;
    std::string error;
    if (!minScoreText.empty() && !ParseMinScore(minScoreText, &minScore, &error))
        return Fail(kCommand, kExitUsage, error);

    CGestureNetwork network;
    if (!network.LoadNetwork(FullPath(weightsPath).c_str(), &error))
        return Fail(kCommand, kExitFailure, error); // it names the file and says why
    // Such a file is a valid weights file (any bit pattern is), so it is used; but its outputs are
    // NaN or saturated and name every stroke alike, which the user should hear about once.
    if (network.Perceptron().HasNonFiniteWeights())
        Fail(kCommand, 0,
             "warning: " + FullPath(weightsPath) +
                 " holds non-finite weights (NaN or infinite); its names mean nothing");

    CStrokeRecogniser recogniser;
    return ForEachGesture(kCommand, inputPath, [&](const CPointArray& points, const CStrokeBreaks& breaks) {
        const CRecognition recognition = recogniser.RecogniseGesture(network, CStrokesView{points, breaks}, minScore);
        if (!recognition.stroke) {
            std::printf("rejected\n");
            return;
        }
        std::printf("%s", recognition.named ? recognition.Name(network).c_str() : "unknown");
        const CFloatArray& output = recogniser.Scores();
        if (scores) {
            // After a tab, since names may contain spaces, in the file's output order.
            for (std::size_t c = 0; c < output.size(); ++c)
                std::printf(c == 0 ? "\t%.9g" : " %.9g", static_cast<double>(output[c]));
            // A set of one's own: the winner's confidence, which no output is, after another.
            if (network.HasSecondOpinion())
                std::printf("\t%.9g", static_cast<double>(recognition.score));
        }
        std::printf("\n");
    });
}

} // namespace tarlo::cli
