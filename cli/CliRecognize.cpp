// tarlo-cli recognize [--weights FILE] [--scores] [--min-score S] [FILE|-]: names each stroke line
// as the desktop program does: the network loaded from FILE (default test.dat; either form, with
// its gesture set) with the logistic activation, the 17-point features, one forward pass (for a
// taught set of the user's own, combined with the taught strokes' second opinion), the name of
// the highest score (lowest output among equals), or "unknown" when its confidence is below S
// (and for every stroke of a network never trained).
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
constexpr const char* kHelp =
    "usage: tarlo-cli recognize [--weights FILE] [--scores] [--min-score S] [FILE|-]\n"
    "  --min-score S  name a stroke only when its score is at least S (0 to 1; default 0, or 0.5\n"
    "                 with a taught set of your own); otherwise print unknown\n";

} // namespace

int RunRecognize(int argc, char** argv)
{
    std::string weightsPath = kWeightsFileName;
    bool scores = false;
    std::string minScoreText; // none: the network's own
    std::vector<std::string> files;
    const CCommandLineOption options[] = {{.name = "--weights", .value = &weightsPath},
                                          {.name = "--scores", .flag = &scores},
                                          {.name = "--min-score", .value = &minScoreText}};
    const CCommandLine grammar{
        .program = "tarlo-cli recognize", .help = kHelp, .options = options, .arguments = &files};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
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
    if (network.HasNonFiniteWeights())
        Fail(kCommand, 0,
             "warning: " + FullPath(weightsPath) +
                 " holds non-finite weights (NaN or infinite); its names mean nothing");

    CStrokeRecogniser recogniser;
    return ForEachStroke(kCommand, inputPath, [&](CPointArray& points, std::int32_t& nPoints) {
        const CRecognition recognition = recogniser.Recognise(
            network, std::span<const CPoint>(points.data(), static_cast<std::size_t>(nPoints)), minScore);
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
            // A taught set of one's own: the winner's confidence, which no output is, after another.
            if (network.HasSecondOpinion())
                std::printf("\t%.9g", static_cast<double>(recognition.score));
        }
        std::printf("\n");
    });
}

} // namespace tarlo::cli
