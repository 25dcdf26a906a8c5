// tarlo-cli features [--hex] [FILE|-]: per stroke line, the 17 resampled points "x,y" and the
// 32 features (16 cosines then 16 sines), exactly as the desktop view computes them.
#include "CliCommands.h"
#include "CliCommon.h"

#include "gesture/GestureConstants.h"
#include "gesture/PointText.h"

#include <span>
#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

// Turns each stroke line of the input into one line of output. RunFeatures parses the command line
// and hands ForEachStroke a lambda, called once a line; there ExtractFeatures reworks points and
// nPoints in place and fills input, and PrintFeatures writes out what it left in them.
constexpr const char* kCommand = "features";
constexpr const char* kAbout = "Prints each stroke's 17 resampled points and its 32 features (16 cosines, then 16\n"
                               "sines), as the window computes them; rejected for a stroke of no length.";
constexpr const char* kInput = "FILE, or stdin without it or for -: one stroke a line, points \"x,y x,y ...\" (whole\n"
                               "numbers) separated by spaces or tabs; a gesture of several strokes joined by \" | \"\n"
                               "is refused: give its strokes a line each.";

void PrintFeatures(const CPointArray& points, std::int32_t nPoints, const std::vector<float>& input, bool hex)
{
    std::string text;
    // Only the first nPoints entries are printed, so nPoints must not exceed points.size().
    AppendPointText(text, std::span<const CPoint>(points.data(), static_cast<std::size_t>(nPoints)));
    std::printf("%s", text.c_str());
    for (float value : input) {
        // Nine significant digits are enough to read the same 32-bit float back; --hex shows the
        // bits themselves, so 1.0 prints as 1 or as 3f800000.
        if (hex)
            std::printf(" %s", FloatBits(value).c_str());
        else
            std::printf(" %.9g", static_cast<double>(value));
    }
    std::printf("\n");
}

} // namespace

int RunFeatures(int argc, char** argv)
{
    bool hex = false;
    std::vector<std::string> files;
    const CCommandLineOption options[] = {
        {.name = "--hex", .flag = &hex, .help = "each feature as the 8 hex digits of its 32-bit float"}};
    const CCommandLine grammar{.program = "tarlo-cli features",
                               .synopsis = "[FILE|-]",
                               .about = kAbout,
                               .input = kInput,
                               .options = options,
                               .arguments = &files};
    // Zero ends the run here too; only a negative status means carry on.
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    const std::string inputPath = files.empty() ? "" : files[0];

    // Allocated once and reused by the lambda for every stroke.
    std::vector<float> segCos(kSegmentCount), segSin(kSegmentCount), input(kFeatureCount);
    return ForEachStroke(kCommand, inputPath, [&](CPointArray& points, std::int32_t& nPoints) {
        // A refused stroke still gets its line, so output line n answers input line n, and the
        // exit status is not changed by it.
        if (ExtractFeatures(points, nPoints, kPointCount, segCos, segSin, input))
            PrintFeatures(points, nPoints, input, hex);
        else
            std::printf("rejected\n");
    });
}

} // namespace tarlo::cli
