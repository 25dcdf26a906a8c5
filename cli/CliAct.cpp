// tarlo-cli act FILE: a bus agent that runs a command for each announced gesture that FILE has a
// rule for. Nothing of the bus reaches a command line: the command is FILE's text, and the bus
// gives only the environment variables, checked (a name of FILE, integers). It reads FILE again
// when it changes or on SIGHUP, and leaves on SIGINT, SIGTERM or another agent's Die.
//
// Pairing: Tarlo sends "Tarlo Gesture=NAME" and then its detail "Tarlo GestureInfo ... name=NAME"
// in one turn of its event loop. A gesture is acted on when its detail arrives, with the box, or
// CAnnouncementPairing::kDetailWait after it without one (a sender that sends no detail), never
// twice (GestureAnnouncement.h).
#include "CliCommands.h"
#include "CliCommon.h"

#include "ActRules.h"
#include "CliBusLoop.h"
#include "CommandRunner.h"
#include "GestureAnnouncement.h"

#include "bus/BusAddress.h"
#include "bus/BusAgent.h"
#include "bus/Ivy.h"
#include "cmdline/CommandLine.h"
#include "fileio/FileIo.h"
#include "training/GestureSetFile.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarlo::cli {

namespace {

constexpr const char* kCommand = "act";
constexpr const char* kAgentName = "TarloAct";
constexpr const char* kRecogniserName = tarlo::kAgentName; // whose gestures it hears: the window's
// An editor's save is several steps (truncate and write, or write and rename): the file is read
// once it has been quiet this long, in milliseconds.
constexpr int kReloadSettleMs = 50;
// Bus text quoted on stderr is cut to this many bytes.
constexpr std::size_t kQuotedBytes = 40;

struct Options {
    std::string bus; // empty: $IVYBUS, else the default
    bool allowRemote = false;
    bool home = false;
    std::string maxRateText;
    int maxRate = kDefaultMaxStartsPerSecond;
    std::vector<std::string> files;
};

int ParseOptions(int argc, char** argv, Options& options)
{
    static const std::string maxRateHelp = "start each gesture's command at most N times a second (default " +
                                           std::to_string(kDefaultMaxStartsPerSecond) + ")";
    const CCommandLineOption table[] = {
        {.name = "-b", .value = &options.bus, .emptyValueAllowed = true, .argument = "BUS", .help = BusOptionHelp()},
        {.name = "--allow-remote",
         .flag = &options.allowRemote,
         .help = "join a bus whose addresses are not all loopback (127.0.0.0/8)"},
        {.name = "--max-rate", .value = &options.maxRateText, .argument = "N", .help = maxRateHelp.c_str()},
        {.name = "--home",
         .flag = &options.home,
         .help = "warn about rules for gestures outside the set of Tarlo's own directory (its\n"
                 "gestures.txt, or the 29 built-ins), as tarlo --home finds it; without it, about\n"
                 "rules for names that are not built-in"}};
    const CCommandLine grammar{
        .program = "tarlo-cli act",
        .synopsis = "FILE",
        .about = "Runs a command for each gesture announced on the bus that FILE has a rule for. Says on\n"
                 "stderr when it is ready, and again when FILE is read again (when it changes, or on\n"
                 "SIGHUP); leaves on Die, SIGINT or SIGTERM.",
        .input = "FILE: one rule a line, a gesture name, a tab, then the command, run by /bin/sh -c with\n"
                 "TARLO_GESTURE (and TARLO_X, TARLO_Y, TARLO_W, TARLO_H from the gesture's detail) in its\n"
                 "environment; empty lines and lines starting with # are skipped.",
        .options = table,
        .arguments = &options.files};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    if (options.files.empty())
        return Fail(kCommand, kExitUsage, "needs a rules file");
    if (!options.maxRateText.empty()) {
        const std::string& text = options.maxRateText;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), options.maxRate);
        if (status != std::errc() || end != text.data() + text.size() || options.maxRate < 1)
            return Fail(kCommand, kExitUsage,
                        "--max-rate needs a whole number of starts a second from 1, not '" +
                            PrintableExcerpt(text, kQuotedBytes) + "'");
    }
    return -1;
}

// Why act will not join bus: a domain outside 127.0.0.0/8 without --allow-remote; "" when it may.
std::string RefusedBus(const std::string& bus, const std::string& named)
{
    const BusAddress parsed = ParseBusAddress(bus);
    if (!parsed.ok || parsed.AllLoopback())
        return ""; // a bad address is refused by the bus itself, with its reason
    const auto remote = std::find_if_not(parsed.domains.begin(), parsed.domains.end(), IsLoopbackIPv4);
    return "refusing the bus " + named + ": " + FormatIPv4(*remote) +
           " is not a loopback address (127.0.0.0/8); bus messages are not authenticated, so any host that "
           "can send on that bus could make act run its commands; give --allow-remote to join it anyway";
}

std::string CountRules(std::size_t count) { return std::to_string(count) + (count == 1 ? " rule" : " rules"); }

// What tells a changed file from an unchanged one: a rename gives another inode, a write
// another time of change.
struct CFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};

    static CFileStamp Of(const std::string& path)
    {
        struct stat info {};
        CFileFailure failure;
        if (!fileio::Examine(path.c_str(), info, failure))
            return {};
        return CFileStamp{true, info.st_dev, info.st_ino, info.st_size, info.st_ctim};
    }
    bool operator==(const CFileStamp& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Says which rules name a gesture outside the set: their gestures are never announced by a
// Tarlo of that set (though another peer may announce them).
void WarnOutsideSet(const std::vector<CActRule>& rules, const CGestureSet& set, const std::string& setName)
{
    for (const std::string& name : NamesOutsideSet(rules, set))
        Fail(kCommand, 0,
             "warning: '" + name + "' is no gesture of " + setName +
                 ": its rule runs only if another agent announces it");
}

class CActAgent : public IvyApplicationCallback {
public:
    // set, named setName in warnings: the gestures a rule is expected to name.
    CActAgent(std::string path, std::vector<CActRule> rules, int maxRate, CGestureSet set, std::string setName)
        : m_path(std::move(path)),
          m_rules(std::move(rules)),
          m_set(std::move(set)),
          m_setName(std::move(setName)),
          m_stamp(CFileStamp::Of(m_path)),
          m_maxRate(maxRate),
          m_ivy(kAgentName, (std::string(kAgentName) + " Ready").c_str(), this, false),
          m_runner(maxRate)
    {
        m_ivy.BindMsg(GestureExpression(kRecogniserName).c_str(),
                      Call([this](IvyApplication* from, std::string_view name) { OnGesture(from, name); }));
        m_ivy.BindMsg(GestureInfoExpression(kRecogniserName).c_str(),
                      Call([this](IvyApplication* from, std::string_view fields) { OnDetail(from, fields); }));
        m_ivy.SetDieHandler([this] {
            Say("told to die by the bus");
            Leave();
        });
        m_detailTimer.setSingleShot(true);
        m_detailTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_detailTimer, &QTimer::timeout, [this] { OnDetailTimeout(); });
        m_reloadTimer.setSingleShot(true);
        m_reloadTimer.setInterval(kReloadSettleMs);
        QObject::connect(&m_reloadTimer, &QTimer::timeout, [this] { Reload(false); });
        Watch();
    }

    // Worded as probe and tarlo word it: "cannot join the bus 'BUS': REASON"; named: as ChooseBus
    // names the bus.
    bool Start(const std::string& bus, const std::string& named)
    {
        m_ivy.SetProblemHandler([](const std::string& problem) { Say(problem); });
        m_ivy.start(bus.c_str());
        if (!m_ivy.IsRunning()) {
            Say("cannot join the bus " + named + ": " + m_ivy.GetError());
            return false;
        }
        m_named = named;
        WarnOutsideSet(m_rules.Rules(), m_set, m_setName);
        Say(Ready());
        return true;
    }

    void OnApplicationConnected(IvyApplication*) override {}
    void OnApplicationDisconnected(IvyApplication* application) override
    {
        std::vector<CGestureAction> actions;
        m_pairing.OnSenderGone(application, actions);
        Act(actions);
    }

    // A signal, from the pipe the handler writes to.
    void OnSignal(int signal)
    {
        if (signal == SIGCHLD)
            Reap();
        else if (signal == SIGHUP)
            Reload(true);
        else
            Leave();
    }

    void Leave()
    {
        if (m_leaving)
            return;
        m_leaving = true;
        m_ivy.stop();
        // Bye lines are small: the event loop sends them out before it has run this.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    }

private:
    template <typename F>
    struct CCallback : IvyMessageCallback {
        explicit CCallback(F f) : m_f(std::move(f)) {}
        void OnMessage(IvyApplication*, int, const char**) override {}
        // The exact bytes: a NUL inside the text does not end it here.
        void OnMessageTexts(IvyApplication* from, std::span<const std::string_view> texts) override
        {
            if (texts.size() == 1)
                m_f(from, texts[0]);
        }
        F m_f;
    };
    template <typename F>
    static std::unique_ptr<IvyMessageCallback> Call(F f)
    {
        return std::make_unique<CCallback<F>>(std::move(f));
    }

    static void Say(const std::string& line) { Fail(kCommand, 0, line); }

    void OnGesture(IvyApplication* from, std::string_view name)
    {
        std::vector<CGestureAction> actions;
        if (m_rules.Find(name) != nullptr)
            m_pairing.OnGesture(from, std::string(name), CAnnouncementPairing::Clock::now(), actions);
        else // not ours; but a gesture of the same sender still waiting has lost its detail
            m_pairing.OnSenderGone(from, actions);
        Act(actions);
    }

    void OnDetail(IvyApplication* from, std::string_view fields)
    {
        CGestureInfo info;
        CGestureInfoReading reading;
        if (!ParseGestureInfo(fields, info, reading))
            return;
        std::vector<CGestureAction> actions;
        m_pairing.OnDetail(from, info.name, reading.hasBox ? std::optional(info.box) : std::nullopt, actions);
        if (!actions.empty() && !reading.boxProblem.empty() && actions.front().name == info.name)
            Say("the detail of '" + info.name + "' from " + PrintableExcerpt(from->GetName(), kQuotedBytes) + " has " +
                reading.boxProblem + ": its command runs without TARLO_X, TARLO_Y, TARLO_W and TARLO_H");
        Act(actions);
    }

    void OnDetailTimeout()
    {
        std::vector<CGestureAction> actions;
        m_pairing.OnTime(CAnnouncementPairing::Clock::now(), actions);
        Act(actions);
    }

    // Runs the commands of actions, then waits for the next detail that may be due.
    void Act(const std::vector<CGestureAction>& actions)
    {
        for (const CGestureAction& action : actions) {
            const CActRule* rule = m_rules.Find(action.name);
            if (rule == nullptr) // the rules changed while it waited for its detail
                continue;
            const CCommandRunner::CStart start = m_runner.Start(rule->name, rule->command, action.box);
            if (start.kind == CCommandRunner::EStart::Failed)
                Say("'" + rule->name + "': cannot start /bin/sh: " + start.error);
            else if (start.kind == CCommandRunner::EStart::StillRunning && start.firstRefusal)
                Say("'" + rule->name + "': its command is still running (process " + std::to_string(start.pid) +
                    "), not started again");
            else if (start.kind == CCommandRunner::EStart::TooOften && start.firstRefusal)
                Say("'" + rule->name + "': started " + std::to_string(m_maxRate) +
                    " times in the last second (--max-rate), not started again for now");
            if (start.kind == CCommandRunner::EStart::Started && start.skippedBefore > 0)
                Say("'" + rule->name + "': started again, " + std::to_string(start.skippedBefore) +
                    (start.skippedBefore == 1 ? " gesture" : " gestures") + " skipped before it");
        }
        if (const auto next = m_pairing.NextDeadline()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - CAnnouncementPairing::Clock::now());
            m_detailTimer.start(static_cast<int>(std::max<long long>(0, wait.count())));
        } else {
            m_detailTimer.stop();
        }
    }

    void Reap()
    {
        for (const CCommandRunner::CFinished& finished : m_runner.Reap()) {
            const std::string how = DescribeExit(finished.status);
            if (!how.empty())
                Say("'" + finished.name + "': its command " + how);
        }
    }

    // The path and the file it resolves to (through a symbolic link), and the directory of each:
    // an editor that saves by renaming a new file over the old one leaves the watch of the old
    // file behind, and the directory tells of the new one. A watch holds the file it was set
    // on, not its path, so all are set again after every change: the path may lead elsewhere.
    void Watch()
    {
        namespace fs = std::filesystem;
        QStringList files, directories;
        directories << QString::fromStdString(fs::path(m_path).parent_path().string());
        if (CFileStamp::Of(m_path).exists)
            files << QString::fromStdString(m_path);
        std::error_code error;
        const fs::path target = fs::canonical(m_path, error);
        if (!error) {
            files << QString::fromStdString(target.string());
            directories << QString::fromStdString(target.parent_path().string());
        }
        files.removeDuplicates();
        directories.removeDuplicates();
        if (!m_watcher.files().isEmpty())
            m_watcher.removePaths(m_watcher.files());
        if (!m_watcher.directories().isEmpty())
            m_watcher.removePaths(m_watcher.directories());
        m_watcher.addPaths(directories);
        if (!files.isEmpty())
            m_watcher.addPaths(files);
        if (!m_watching) {
            m_watching = true;
            QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, [this] { m_reloadTimer.start(); });
            QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, [this] { m_reloadTimer.start(); });
        }
    }

    // Reads the file again when it changed (always when asked by SIGHUP); a failure keeps the
    // rules in force, and is said once for the same state of the file.
    void Reload(bool asked)
    {
        Watch();
        const CFileStamp stamp = CFileStamp::Of(m_path);
        if (!asked && stamp == m_stamp)
            return;
        m_stamp = stamp;
        std::vector<CActRule> rules;
        std::string error;
        if (!ReadActRules(m_path, rules, &error)) {
            Say(error + "; the " + CountRules(m_rules.size()) + " read before are kept");
            return;
        }
        m_rules = CActRuleSet(std::move(rules));
        WarnOutsideSet(m_rules.Rules(), m_set, m_setName);
        Say(Ready() + ", read again");
    }

    // One line once it listens, and after each new reading of the file.
    std::string Ready() const
    {
        return "ready on the bus " + m_named + " as " + kAgentName + ": " + CountRules(m_rules.size()) + " from " +
               m_path;
    }

    std::string m_path; // absolute
    CActRuleSet m_rules;
    CGestureSet m_set;
    std::string m_setName;
    std::string m_named; // the bus, as ChooseBus names it
    CFileStamp m_stamp;  // of the file as last read
    int m_maxRate;
    Ivy m_ivy;
    CAnnouncementPairing m_pairing;
    CCommandRunner m_runner;
    QTimer m_detailTimer;
    QTimer m_reloadTimer;
    QFileSystemWatcher m_watcher;
    bool m_watching = false;
    bool m_leaving = false;
};

} // namespace

int RunAct(int argc, char** argv)
{
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0)
        return status;
    std::string named;
    const std::string bus = ChooseBus(kCommand, options.bus, &named);
    if (const std::string refused = RefusedBus(bus, named); !refused.empty() && !options.allowRemote)
        return Fail(kCommand, kExitFailure, refused);
    const std::string path = FullPath(options.files[0]);
    std::vector<CActRule> rules;
    std::string error;
    if (!ReadActRules(path, rules, &error))
        return Fail(kCommand, kExitFailure, error);

    // The set the rules are checked against: the home's, or the built-ins.
    CGestureSet set;
    std::string setName = "the 29 built-in gestures";
    if (options.home) {
        std::string dir;
        if (!FindHome(kCommand, &dir))
            return kExitFailure;
        const std::string setPath = dir + "/" + kGestureSetFileName;
        bool missing = false;
        if (!ReadGestureSetFile(setPath.c_str(), set, &missing, &error))
            return Fail(kCommand, kExitFailure, "cannot read the gesture set from " + error);
        setName = missing ? "the 29 built-in gestures (" + setPath + " does not exist)" : "the set of " + setPath;
    }

    const std::unique_ptr<QCoreApplication> app = MakeCoreApplication();
    CActAgent agent(path, std::move(rules), options.maxRate, std::move(set), setName);
    if (!CallOnSignals(kCommand, {SIGCHLD, SIGHUP, SIGINT, SIGTERM}, [&](int signal) { agent.OnSignal(signal); }))
        return kExitFailure;
    if (!agent.Start(bus, named))
        return kExitFailure;
    return QCoreApplication::exec();
}

} // namespace tarlo::cli
