// tarlo-cli serve [-b BUS] [-n NAME] [--home] [--weights FILE] [--min-score S]: the recogniser as
// an agent of the bus, without a window or a display. It answers "NAME Recognize ID x,y ..." with
// "NAME Recognized ID ..." as the window does, with the weights of FILE, says so in one line on
// stderr once it does, and leaves on Die, on SIGINT or SIGTERM, and at the end of a standard input
// that is not a terminal.
#include "CliBusLoop.h"
#include "CliCommands.h"
#include "CliCommon.h"

#include "bus/BusAddress.h"
#include "bus/BusAgent.h"
#include "session/RecogniserSession.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tarlo::cli {

namespace {

constexpr const char* kCommand = "serve";

struct Options {
    std::string bus; // empty: $IVYBUS, else the default
    std::string name = kAgentName;
    std::string weightsPath = kWeightsFileName;
    float minScore = kNetworkMinScore;
};

// Returns -1 when parsed, else the exit status (after one line on stderr, or the help on stdout).
int ParseOptions(int argc, char** argv, Options& options)
{
    static const std::string nameHelp =
        std::string("the name on the bus, and the one the requests answered start with (default ") + kAgentName + ")";
    std::string minScoreText; // none: the network's own
    bool home = false;
    const CCommandLineOption table[] = {
        {.name = "-b", .value = &options.bus, .emptyValueAllowed = true, .argument = "BUS", .help = BusOptionHelp()},
        {.name = "-n", .value = &options.name, .argument = "NAME", .help = nameHelp.c_str()},
        {.name = "--home", .flag = &home, .help = kHomeHelp},
        {.name = "--weights",
         .value = &options.weightsPath,
         .argument = "FILE",
         .help = "the network, either form (default test.dat; with --home, its test.dat)"},
        {.name = "--min-score",
         .value = &minScoreText,
         .argument = "S",
         .help = "name a stroke only when its score is at least S (0 to 1; default 0, or 0.5 with a\n"
                 "taught set of your own); otherwise answer name=?"},
    };
    const CCommandLine grammar{
        .program = "tarlo-cli serve",
        .about = "Answers other agents' strokes on the bus, as the window does, without a display.\n"
                 "Says on stderr when it is ready; leaves on Die, SIGINT, SIGTERM, or at the end of a\n"
                 "standard input that is not a terminal.",
        .input = "bus messages \"NAME Recognize ID x,y x,y ...\" (a gesture of several strokes with \" | \"\n"
                 "between them), answered by \"NAME Recognized ID ...\" (docs/service.md).",
        .options = table};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    if (home && !WeightsInHome(kCommand, options.weightsPath))
        return options.weightsPath.empty() ? kExitFailure : kExitUsage;
    std::string error;
    if (!minScoreText.empty() && !ParseMinScore(minScoreText, &options.minScore, &error))
        return Fail(kCommand, kExitUsage, error);
    if (options.name.empty() || options.name.find_first_of(" \t\n\r") != std::string::npos)
        return Fail(kCommand, kExitUsage, "-n needs a name without blanks, not '" + options.name + "'");
    return -1;
}

// Reads and drops what stdin holds; true at its end (or when it cannot be read any more).
bool InputEnded()
{
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    return got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
}

} // namespace

int RunServe(int argc, char** argv)
{
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0)
        return status;
    auto network = std::make_unique<CGestureNetwork>();
    std::string error;
    if (!network->LoadNetwork(FullPath(options.weightsPath).c_str(), &error))
        return Fail(kCommand, kExitFailure, error); // it names the file and says why
    if (network->Perceptron().HasNonFiniteWeights())
        Fail(kCommand, 0,
             "warning: " + FullPath(options.weightsPath) +
                 " holds non-finite weights (NaN or infinite); its names mean nothing");

    const std::size_t outputs = network->OutputCount();
    std::string named;
    const std::string bus = ChooseBus(kCommand, options.bus, &named);
    const std::unique_ptr<QCoreApplication> app = MakeCoreApplication();
    CRecogniserSession session(bus, options.name, std::move(network));
    session.SetMinScore(options.minScore);
    CBusAgent& agent = session.Agent();
    if (!agent.JoinError().empty())
        return Fail(kCommand, kExitFailure, "cannot join the bus " + named + ": " + agent.JoinError());
    agent.SetProblemHandler([](const std::string& problem) { Fail(kCommand, 0, problem); });

    // One line once it answers, so that a script knows when to send.
    Fail(kCommand, 0,
         "ready on the bus " + named + " as " + options.name + ", the network of " + FullPath(options.weightsPath) +
             " naming " + std::to_string(outputs) + " gestures");
    bool leaving = false;
    const auto leave = [&] {
        if (leaving)
            return;
        leaving = true;
        agent.Leave();
        QuitOnceFlushed([&] { return agent.IsFlushed(); });
    };
    agent.SetDieHandler([&] {
        Fail(kCommand, 0, "told to die by the bus");
        leave();
    });
    if (!CallOnTerminationSignal(kCommand, leave))
        return kExitFailure;
    // A terminal stays open while its user is there; a pipe or a file ends, and so does serve.
    std::unique_ptr<QSocketNotifier> input;
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1 && !::isatty(STDIN_FILENO)) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            if (InputEnded()) {
                input->setEnabled(false); // at the end of input it would fire for ever
                leave();
            }
        });
    }
    return QCoreApplication::exec();
}

} // namespace tarlo::cli
