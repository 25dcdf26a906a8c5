// tarlo-cli train [--home] [--iterations N] [--width W] [--out FILE] [--curve FILE] [--examples FILE]
// [--gestures FILE]: a fresh network for the gesture set of FILE (without --gestures, the 29
// built-ins: 32-32-29) and exactly the menu's training run (learning rate 0.9, momentum 0.5) as
// the first run of the process, so it gives the same weights on every machine; with --examples,
// the strokes taught in FILE are mixed in as the menu mixes examples.txt. Then the network is
// saved: headerless for the default set, self-describing for any other. With --home, the files
// are the window's: its set and examples where they exist, its test.dat.
#include "CliCommands.h"
#include "CliCommon.h"

#include "fileio/FileIo.h"
#include "fileio/FileReplace.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"
#include "training/TrainingPreparation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tarlo::cli {
namespace {

constexpr const char* kCommand = "train";
constexpr const char* kAbout =
    "Trains a fresh network with the menu's run (learning rate 0.9, momentum 0.5) and saves it.\n"
    "Without --examples it gives the same weights on every machine.";
constexpr const char* kInput =
    "--examples FILE is examples.txt's form: one taught stroke a line, the gesture's name, a tab,\n"
    "then points \"x,y x,y ...\"; --gestures FILE is gestures.txt's form: one gesture name a line,\n"
    "in the order of the network's outputs. Output: the network (headerless for the 29 built-in\n"
    "gestures, self-describing for any other set), and with --curve, \"column,height\" lines.";

// The menu's run on a drawing area as wide as the view of the 250-pixel-wide main window (234
// pixels).
constexpr std::int64_t kDefaultIterations = kTrainingIterations;
constexpr std::int64_t kMaxIterations = kMaxTrainingIterations;
constexpr std::int64_t kDefaultWidth = 234;
// Baseline of the recorded curve in device pixels; only the column heights are written out.
constexpr int kCurveBaseline = 300;

struct CCurveColumn {
    int column;
    int height; // device pixels above the baseline
};

// Records the learning curve instead of drawing it, and shows a progress bar on a terminal.
class CCurveRecorder : public ICurveCanvas {
public:
    CCurveRecorder(int width, bool showProgress) : m_width(width), m_showProgress(showProgress) {}

    CRect GetClipBox() const override { return CRect{0, 0, m_width, kCurveBaseline}; }
    void MoveTo(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    void LineTo(int x, int y) override
    {
        m_columns.push_back(CCurveColumn{m_x, m_y - y});
        m_x = x;
        m_y = y;
    }
    void Progress(std::uint32_t done, std::uint32_t total) override
    {
        if (!m_showProgress || total == 0)
            return;
        const int filled = static_cast<int>(std::uint64_t{done} * kBarWidth / total);
        if (filled == m_filled && done != total)
            return;
        m_filled = filled;
        std::fprintf(stderr, "\rtraining [%.*s%*s] %3d%%", filled, kBar, kBarWidth - filled, "",
                     static_cast<int>(std::uint64_t{done} * 100 / total));
        if (done == total)
            std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

    const std::vector<CCurveColumn>& Columns() const { return m_columns; }

private:
    static constexpr int kBarWidth = 40;
    static constexpr const char* kBar = "########################################";

    int m_width;
    bool m_showProgress;
    int m_filled = -1;
    int m_x = 0;
    int m_y = 0;
    std::vector<CCurveColumn> m_columns;
};

// The curve as "column,height" lines.
std::string CurveText(const std::vector<CCurveColumn>& columns)
{
    std::string text;
    for (const CCurveColumn& column : columns)
        text.append(std::to_string(column.column)).append(1, ',').append(std::to_string(column.height)).append(1, '\n');
    return text;
}

// Reports a bad number for option `name` (text as given) against [min, max].
int BadNumber(const char* name, const std::string& text, NumberParse parse, std::int64_t min, std::int64_t max)
{
    if (parse == NumberParse::NotANumber)
        return Fail(kCommand, kExitUsage, std::string(name) + " needs a whole number, not '" + text + "'");
    return Fail(kCommand, kExitUsage,
                std::string(name) + " " + text + " is out of range (" + std::to_string(min) + ".." +
                    std::to_string(max) + ")");
}

} // namespace

int RunTrain(int argc, char** argv)
{
    std::string iterationsText = std::to_string(kDefaultIterations);
    std::string widthText = std::to_string(kDefaultWidth);
    std::string outPath = kWeightsFileName;
    std::string curvePath;
    std::string examplesPath;
    std::string gesturesPath;
    bool home = false;
    const CCommandLineOption options[] = {
        {.name = "--home",
         .flag = &home,
         .help = "train what the window would train from its files in Tarlo's own directory (its\n"
                 "gestures.txt and examples.txt, where they exist) and save the network there, as\n"
                 "test.dat: $TARLO_HOME, else $XDG_DATA_HOME/tarlo, else ~/.local/share/tarlo;\n"
                 "not with --out, --examples or --gestures"},
        {.name = "--iterations",
         .value = &iterationsText,
         .argument = "N",
         .help = "training iterations, 0 to 65535 (default 7000, the menu's)"},
        {.name = "--width",
         .value = &widthText,
         .argument = "W",
         .help = "the width in pixels the learning curve is drawn over (default 234, the window's)"},
        {.name = "--out",
         .value = &outPath,
         .argument = "FILE",
         .help = "where to save the network (default test.dat)"},
        {.name = "--curve", .value = &curvePath, .argument = "FILE", .help = "also write the learning curve to FILE"},
        {.name = "--examples",
         .value = &examplesPath,
         .argument = "FILE",
         .help = "mix the strokes taught in FILE into the run; without it, none"},
        {.name = "--gestures",
         .value = &gesturesPath,
         .argument = "FILE",
         .help = "train one output per gesture of FILE, in its order; without it, the 29 built-in\n"
                 "gestures"},
    };
    const CCommandLine grammar{.program = "tarlo-cli train", .about = kAbout, .input = kInput, .options = options};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    if (home) {
        if (outPath != kWeightsFileName || !examplesPath.empty() || !gesturesPath.empty())
            return Fail(kCommand, kExitUsage,
                        "--home names the files itself: not with --out, --examples or --gestures");
        std::string dir;
        if (!FindHome(kCommand, &dir))
            return kExitFailure;
        std::error_code failure;
        std::filesystem::create_directories(dir, failure);
        if (failure)
            return Fail(kCommand, kExitFailure, "cannot work in " + dir + ": " + failure.message());
        // What the window trains from: the files that exist there; a missing one is the default.
        const auto existing = [&dir](const char* name) {
            const std::string path = dir + "/" + name;
            struct stat info {};
            return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT ? path : std::string();
        };
        outPath = dir + "/" + kWeightsFileName;
        examplesPath = existing(kExamplesFileName);
        gesturesPath = existing(kGestureSetFileName);
    }
    // Every message names its file by its full path, and the checks below compare full paths.
    outPath = FullPath(outPath);
    if (!curvePath.empty())
        curvePath = FullPath(curvePath);
    std::int64_t iterations = 0;
    std::int64_t width = 0;
    NumberParse parse = ParseWholeNumber(iterationsText, 0, kMaxIterations, iterations);
    if (parse != NumberParse::Ok)
        return BadNumber("--iterations", iterationsText, parse, 0, kMaxIterations);
    parse = ParseWholeNumber(widthText, INT32_MIN, INT32_MAX, width);
    if (parse != NumberParse::Ok)
        return BadNumber("--width", widthText, parse, INT32_MIN, INT32_MAX);

    // The curve is saved only after the weights; whatever would refuse it (a missing directory,
    // a directory or a device in its place, a read-only file) is found first, so that such a
    // run replaces nothing.
    std::string error;
    if (!curvePath.empty() && !CanReplaceFile(curvePath.c_str(), &error))
        return Fail(kCommand, kExitFailure, "cannot write the curve to " + curvePath + ": " + error);

    // One file cannot hold both: the curve would silently replace the weights just saved.
    if (!curvePath.empty() && (curvePath == outPath || fileio::SameFile(curvePath.c_str(), outPath.c_str())))
        return Fail(kCommand, kExitUsage, "--curve and --out name the same file, " + curvePath);

    // Files named on the command line must exist: a mistyped name would train another set, untaught.
    const auto mustExist = [](const std::string& path, const char* what) {
        struct stat info {};
        CFileFailure failure;
        if (fileio::Examine(path.c_str(), info, failure))
            return true;
        Fail(kCommand, kExitFailure,
             std::string("cannot read ") + what + " from " + path + ": " + std::strerror(failure.systemError));
        return false;
    };
    CTrainingFiles files;
    if (!gesturesPath.empty()) {
        gesturesPath = FullPath(gesturesPath);
        if (!mustExist(gesturesPath, "the gesture set"))
            return kExitFailure;
        files.gestureSet = gesturesPath.c_str();
    }
    if (!examplesPath.empty()) {
        examplesPath = FullPath(examplesPath);
        if (!mustExist(examplesPath, "examples"))
            return kExitFailure;
        files.examples = examplesPath.c_str();
    }
    CPreparedTraining prepared = PrepareTraining(files, nullptr);
    switch (prepared.failure) {
    case CPreparedTraining::EFailure::None:
        break;
    case CPreparedTraining::EFailure::GestureSet:
        return Fail(kCommand, kExitFailure, "cannot read the gesture set from " + prepared.error);
    case CPreparedTraining::EFailure::Examples:
        return Fail(kCommand, kExitFailure, "cannot read examples from " + prepared.error);
    case CPreparedTraining::EFailure::Untaught:
        return Fail(kCommand, kExitFailure, prepared.error);
    }
    CGestureNetwork& network = *prepared.network;
    CCurveRecorder recorder(static_cast<int>(width), ::isatty(STDERR_FILENO) == 1);
    if (!network.Train(recorder, static_cast<std::uint32_t>(iterations), kLearningRate, kMomentum, &error))
        return Fail(kCommand, kExitFailure, error);

    if (!network.SaveNetwork(outPath.c_str(), &error))
        return Fail(kCommand, kExitFailure, error); // it names the file and says why
    if (!curvePath.empty() && !ReplaceFileContents(curvePath.c_str(), CurveText(recorder.Columns()), &error))
        return Fail(kCommand, kExitFailure,
                    "weights saved to " + outPath + ", but cannot write the curve to " + curvePath + ": " + error);

    std::printf("template error after %lld iterations: %.9g\n", static_cast<long long>(iterations),
                static_cast<double>(network.TemplateError()));
    if (std::fflush(stdout) != 0)
        return Fail(kCommand, kExitFailure, "cannot write to stdout");
    return 0;
}

} // namespace tarlo::cli
