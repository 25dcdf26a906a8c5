// tarlo-cli features [--hex] [FILE|-]: per stroke line, the 17 resampled points "x,y" and the
// 32 features (16 cosines then 16 sines), exactly as the desktop view computes them.
#include "CliCommands.h"
#include "CliCommon.h"

#include "gesture/GestureConstants.h"

#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

constexpr const char* kCommand = "features";

// Writes one line: the points separated by spaces, then the values, each led by its own space.
void PrintFeatures(const CPointArray& points, std::int32_t nPoints, const std::vector<float>& input, bool hex)
{
    for (std::int32_t i = 0; i < nPoints; ++i)
        std::printf(i == 0 ? "%d,%d" : " %d,%d", static_cast<int>(points[i].x), static_cast<int>(points[i].y));
    // Nine significant digits are enough to read the same float back; the hex form shows its bits
    // directly.
    for (float value : input) {
        if (hex)
            std::printf(" %s", FloatBits(value).c_str());
        else
            std::printf(" %.9g", static_cast<double>(value));
    }
    std::printf("\n");
}

} // namespace

// Opens the input only after the arguments parse, then answers each stroke line with exactly one
// output line, so results can be matched to strokes by position. A malformed line ends the run
// with a failure status, after the answers already given.
int RunFeatures(int argc, char** argv)
{
    bool hex = false;
    std::string inputPath;
    // An entry holds the option's name, then where its text goes or which flag it sets; --hex
    // takes no text.
    const COption options[] = {{"--hex", nullptr, &hex}};
    if (!ParseArguments(kCommand, argc, argv, options, &inputPath))
        return kExitUsage;

    std::string inputName, error;
    std::FILE* in = OpenStrokeInput(inputPath, inputName, error);
    if (in == nullptr)
        return Fail(kCommand, kExitFailure, error);

    CStrokeReader reader(in, inputName);
    CPointArray points;
    std::int32_t nPoints = 0;
    // Sized once and reused for every stroke.
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input(kFeatureCount);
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
        // Extraction comes before printing because it works on points and nPoints in place: what
        // is printed is the resampled stroke, not the line as read.
        if (ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input))
            PrintFeatures(points, nPoints, input, hex);
        else
            std::printf("rejected\n");
        std::fflush(stdout);
    }
    if (in != stdin)
        std::fclose(in);
    // A failed write, a full disk for instance, may show only at a flush, so success is reported
    // only after this check.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(kCommand, kExitFailure, "cannot write the results to stdout");
    return status;
}

} // namespace tarlo::cli
