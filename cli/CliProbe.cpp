// tarlo-cli probe: joins the Ivy bus, prints what happens there one line per event, and sends
// each line of its standard input as a message. It leaves at the end of its input, once what it
// queued has gone out, on SIGINT or SIGTERM, or when another agent tells it to die.
#include "CliCommands.h"

#include "CliBusLoop.h"
#include "CliCommon.h"

#include "cmdline/CommandLine.h"

#include "bus/BusAddress.h"
#include "bus/Ivy.h"
#include "bus/IvyBinding.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <memory>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarlo::cli {

namespace {

constexpr const char* kCommand = "probe";
constexpr const char* kDefaultName = "TarloProbe";
constexpr const char* kDefaultRegexp = "(.*)";
constexpr std::size_t kMaxInputLine = 1 << 20; // bytes; a longer stdin line is dropped
void PrintLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout); // a watcher reads each event as it happens
}

struct Options {
    std::string bus; // empty: $IVYBUS, else the default
    std::string name = kDefaultName;
    std::vector<std::string> regexps;
};

// Returns -1 when parsed, else the exit status (after one line on stderr, or the help on stdout).
int ParseOptions(int argc, char** argv, Options& options)
{
    static const std::string nameHelp = std::string("the name on the bus (default ") + kDefaultName + ")";
    static const std::string input =
        std::string("REGEXP: the expressions to bind, Perl-compatible (default ") + kDefaultRegexp +
        ")\n"
        "stdin: lines to send on the bus, one message a line. Output: one line an event on the bus\n"
        "(agents coming and going, each message received after its sender's name).";
    const CCommandLineOption table[] = {
        {.name = "-b", .value = &options.bus, .emptyValueAllowed = true, .argument = "BUS", .help = BusOptionHelp()},
        {.name = "-n",
         .value = &options.name,
         .emptyValueAllowed = true,
         .argument = "NAME",
         .help = nameHelp.c_str()}};
    const CCommandLine grammar{.program = "tarlo-cli probe",
                               .synopsis = "[REGEXP...]",
                               .about = "Joins the bus, prints what it receives and sends what it reads.",
                               .input = input.c_str(),
                               .options = table,
                               .arguments = &options.regexps,
                               .maxArguments = SIZE_MAX};
    if (const int status = HandleCommandLine(grammar, argc, argv); status >= 0)
        return status;
    if (options.regexps.empty())
        options.regexps.push_back(kDefaultRegexp);
    return -1;
}

class CProbe : public IvyApplicationCallback {
public:
    struct Printer : IvyMessageCallback {
        void OnMessage(IvyApplication* from, int argc, const char** argv) override
        {
            std::string line = std::string(from->GetName()) + ":";
            for (int i = 0; i < argc; ++i)
                line += std::string(" ") + argv[i];
            PrintLine(line);
        }
    };

    explicit CProbe(const Options& options)
        : m_ivy(options.name.c_str(), (options.name + " Ready").c_str(), this, false)
    {
        for (const std::string& regexp : options.regexps) {
            const ivy::CBinding check(regexp);
            if (!check.IsValid())
                std::fprintf(stderr, "tarlo-cli probe: '%s' does not compile (%s); bound anyway\n", regexp.c_str(),
                             check.ErrorReason().c_str());
            m_ivy.BindMsg(regexp.c_str(), std::make_unique<Printer>());
        }
        m_ivy.SetDieHandler([this] {
            std::fprintf(stderr, "tarlo-cli probe: told to die by the bus\n");
            Leave();
        });
    }

    // Worded as tarlo words it: "cannot join the bus 'BUS': REASON", the bus named with where
    // it came from when that was IVYBUS.
    bool Start(const std::string& bus, const std::string& named)
    {
        m_ivy.SetProblemHandler(
            [](const std::string& problem) { std::fprintf(stderr, "tarlo-cli probe: %s\n", problem.c_str()); });
        m_ivy.start(bus.c_str());
        if (!m_ivy.IsRunning())
            std::fprintf(stderr, "tarlo-cli probe: cannot join the bus %s: %s\n", named.c_str(),
                         m_ivy.GetError().c_str());
        return m_ivy.IsRunning();
    }

    void OnApplicationConnected(IvyApplication* a) override { PrintLine(std::string("connected ") + a->GetName()); }
    void OnApplicationDisconnected(IvyApplication* a) override
    {
        PrintLine(std::string("disconnected ") + a->GetName());
    }

    // Reads what is there (one read, so a blocking descriptor never blocks); false at the end.
    bool OnInput(int fd)
    {
        char chunk[65536];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (got <= 0) {
            if (!m_pending.empty() && !m_dropping)
                Send(m_pending); // a last line without LF is a line too
            m_pending.clear();
            Leave();
            return false;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                if (!m_dropping)
                    Send(m_pending);
                m_pending.clear();
                m_dropping = false;
            } else if (!m_dropping) {
                m_pending.push_back(chunk[i]);
                if (m_pending.size() > kMaxInputLine) {
                    std::fprintf(stderr, "tarlo-cli probe: input line longer than %zu bytes, not sent\n",
                                 kMaxInputLine);
                    m_pending.clear();
                    m_dropping = true;
                }
            }
        }
        return true;
    }

    // Leaves the bus, lets what is queued go out, then ends the event loop.
    void Leave()
    {
        if (m_leaving)
            return;
        m_leaving = true;
        m_ivy.stop();
        QuitOnceFlushed([this] { return m_ivy.IsFlushed(); });
    }

private:
    void Send(const std::string& text) { m_ivy.SendText(text); }

    Ivy m_ivy;
    std::string m_pending;
    bool m_dropping = false;
    bool m_leaving = false;
};

} // namespace

int RunProbe(int argc, char** argv)
{
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0)
        return status;
    std::string named;
    const std::string bus = ChooseBus(kCommand, options.bus, &named);
    const std::unique_ptr<QCoreApplication> app = MakeCoreApplication();
    CProbe probe(options);
    if (!CallOnTerminationSignal(kCommand, [&] { probe.Leave(); }))
        return 1;
    if (!probe.Start(bus, named))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        if (!probe.OnInput(STDIN_FILENO))
            input.setEnabled(false); // at the end of input it would fire for ever
    });
    return QCoreApplication::exec();
}

} // namespace tarlo::cli
