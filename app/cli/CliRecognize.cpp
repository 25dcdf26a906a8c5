// tarlo-cli recognize [--weights FILE] [--scores] [FILE|-]: names each stroke line as the desktop
// program does: the weights loaded from FILE (default test.dat) with the logistic activation,
// the 17-point features, one forward pass, the highest output (lowest class among equals).
#include "CliCommands.h"
#include "CliCommon.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"

#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

constexpr const char* kCommand = "recognize";

// The first of the highest outputs: a later output wins only if strictly greater.
int Winner(const std::vector<float>& output)
{
    int best = 0;
    for (int c = 1; c < static_cast<int>(output.size()); ++c) {
        if (output[c] > output[best])
            best = c;
    }
    return best;
}

} // namespace

int RunRecognize(int argc, char** argv)
{
    std::string weightsPath = "test.dat";
    bool scores = false;
    std::string inputPath;
    const COption options[] = {{"--weights", &weightsPath, nullptr}, {"--scores", nullptr, &scores}};
    if (!ParseArguments(kCommand, argc, argv, options, &inputPath))
        return kExitUsage;

    CPerceptron network({kFeatureCount, kHiddenCount, kClassCount});
    std::string error;
    if (!LoadWeights(network, weightsPath, error))
        return Fail(kCommand, kExitFailure, error);

    std::string inputName;
    std::FILE* in = OpenStrokeInput(inputPath, inputName, error);
    if (in == nullptr)
        return Fail(kCommand, kExitFailure, error);

    CStrokeReader reader(in, inputName);
    CPointArray points;
    std::int32_t nPoints = 0;
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input(kFeatureCount), output(kClassCount);
    int status = 0;
    for (;;) {
        const CStrokeReader::Result result = reader.Next(points, nPoints, error);
        if (result == CStrokeReader::Result::End)
            break;
        if (result == CStrokeReader::Result::Malformed) {
            std::fflush(stdout);
            status = Fail(kCommand, kExitFailure, error);
            break;
        }
        if (!ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input)) {
            std::printf("rejected\n");
        } else {
            network.Forward(input, output); // input now holds the hidden outputs
            std::printf("%s", GestureNames[Winner(output)]);
            if (scores) {
                // A tab, since six names contain a space.
                for (std::size_t c = 0; c < output.size(); ++c)
                    std::printf(c == 0 ? "\t%.9g" : " %.9g", static_cast<double>(output[c]));
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    if (in != stdin)
        std::fclose(in);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(kCommand, kExitFailure, "cannot write the results to stdout");
    return status;
}

} // namespace tarlo::cli
