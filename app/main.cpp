// tarlo: the desktop gesture recogniser.
#include "app/TarloApp.h"
#include "cmdline/CommandLine.h"
#include "session/NameForms.h"
#include "session/SignalCalls.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt aborts with a long report when it finds no display; one line saying what to do serves
// better. A platform chosen explicitly (offscreen, vnc ...) needs no display.
bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

// Whether --global is asked for: it needs X11, which a Wayland session without DISPLAY lacks,
// and Qt would end on its own long report before the command line is read.
bool AsksForGlobal(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--global" || arg.starts_with("--global="))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything else: they need no display. The rest of the command line is read
    // once the window system has taken its own options (-platform, -display ...).
    const tarlo::CCommandLine grammar{.program = "tarlo", .help = tarlo::TarloHelp()};
    if (const tarlo::ECommandLine asked = tarlo::FindHelpOrVersion(argc, argv); asked != tarlo::ECommandLine::Run)
        return tarlo::ReportCommandLine(grammar, asked, std::string());
    if (!HasDisplay()) {
        std::fprintf(stderr, "tarlo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "on a machine without one, run it under a virtual display: xvfb-run -a tarlo\n");
        return 1;
    }
    if (AsksForGlobal(argc, argv) && !IsSet("DISPLAY") && IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "tarlo: %s\n", tarlo::GlobalNeedsX11("wayland").c_str());
        return tarlo::kExitUsage;
    }
    tarlo::InstallNameForms();
    tarlo::CTarloApp app(argc, argv);
    app.LoadTranslations();
    if (!app.InitInstance())
        return app.FailureStatus();
    // SIGTERM and SIGINT end Tarlo through its event loop, as "Quitter" does: the bus told goodbye,
    // the grab of --global released, the --home folder's lock removed. Should that not be arranged,
    // they end the process at once, as they otherwise would.
    std::string signalError;
    if (!tarlo::CallOnTerminationSignal([] { QCoreApplication::quit(); }, &signalError))
        std::fprintf(stderr, "tarlo: %s; a termination signal will end Tarlo at once\n", signalError.c_str());
    return app.exec();
}
