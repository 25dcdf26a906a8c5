#include "app/TarloApp.h"

#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/CommandLine.h"
#include "app/FailureText.h"
#include "app/HomeDirectory.h"
#include "app/MainFrame.h"
#include "app/TarloDoc.h"
#include "app/Version.h"
#include "bus/BusAddress.h"

#include "app/Icons.h"

#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <string_view>
#include <vector>

namespace tarlo {

namespace {

// The main window's place and size in screen pixels, frame included.
constexpr int kFrameX = 100, kFrameY = 100, kFrameWidth = 250, kFrameHeight = 400;

} // namespace

CTarloApp::CTarloApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tarlo"));
    setApplicationVersion(QString::fromLatin1(kVersion));
    // The settings key the program has always used; nothing of its own is ever stored there.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    setApplicationDisplayName(QString());
    setWindowIcon(LoadIcon(IDR_MAINFRAME));
    setDesktopFileName(QStringLiteral("tarlo"));
}

CTarloApp::~CTarloApp()
{
    ExitInstance(); // the view leaves the bus while the event machinery still exists
}

void CTarloApp::ExitInstance()
{
    m_pMainFrame.reset();
    m_pDocument.reset();
}

const char* const kTarloHelp = "usage: tarlo [-b BUS] [--home] [--min-score S]\n"
                               "  -b BUS         the Ivy bus to join, \"domain[,domain...]:port\"; without it, the\n"
                               "                 IVYBUS environment variable, else 127.255.255.255:2010\n"
                               "  --home         work in $TARLO_HOME, else $XDG_DATA_HOME/tarlo, else\n"
                               "                 ~/.local/share/tarlo (created if needed, with a first\n"
                               "                 network trained into its test.dat), not the current directory\n"
                               "  --min-score S  name a stroke only when its highest output is at least S (0 to 1,\n"
                               "                 default 0); otherwise show ? and send nothing\n"
                               "  --version      the version\n";

// The options are -b BUS, --home and --min-score S; any argument that is not an option can only
// be a mistake, as the program opens no documents.
bool CTarloApp::ParseCommandLine(const QStringList& args, CTarloOptions* options, std::string* error)
{
    std::string bus;
    bool home = false;
    std::string minScore = "0";
    const CCommandLineOption table[] = {
        {.name = "-b",
         .value = &bus,
         .emptyValueAllowed = true,
         .missingValue = "option -b needs a bus address, for example -b 127.255.255.255:2010"},
        {.name = "--home", .flag = &home},
        {.name = "--min-score", .value = &minScore},
    };
    const CCommandLine grammar{.program = "tarlo", .help = kTarloHelp, .options = table};
    std::vector<std::string> rest;
    for (qsizetype i = 1; i < args.size(); ++i)
        rest.push_back(args[i].toStdString());
    switch (tarlo::ParseCommandLine(grammar, rest, error)) {
    case ECommandLine::Run:
        break;
    case ECommandLine::Help:
    case ECommandLine::Version:
        *error = "-h, --help and --version stand alone";
        return false;
    case ECommandLine::Refused:
        return false;
    }
    if (!ParseMinScore(minScore, &options->minScore, error))
        return false;
    options->home = home;
    options->bus = ResolveBusAddress(bus.c_str(), kIvyDefaultBus, &options->busFromEnvironment);
    // A bus whose port or domains cannot be read would leave the program alone and silent on no
    // bus at all. As the other Ivy programs do, a malformed domain among good ones is skipped.
    const std::string named = NameBus(options->bus, options->busFromEnvironment);
    const BusAddress parsed = ParseBusAddress(options->bus);
    if (!parsed.ok) {
        *error = "cannot join the bus " + named + ": " + parsed.error;
        return false;
    }
    for (const std::string& skipped : parsed.skipped)
        options->busWarnings.push_back("bad domain '" + skipped + "' in bus " + named + ", skipped");
    return true;
}

bool CTarloApp::InitInstance()
{
    std::string error;
    CTarloOptions options;
    if (!ParseCommandLine(arguments(), &options, &error)) {
        const std::string_view help(kTarloHelp);
        const std::string_view usage = help.substr(0, help.find('\n') + 1); // the help's first line
        std::fprintf(stderr, "tarlo: %s\n%.*s", error.c_str(), static_cast<int>(usage.size()), usage.data());
        m_failureStatus = kExitUsage;
        return false;
    }
    // Before the view exists: it loads test.dat from the working directory.
    if (options.home && !EnterHomeDirectory(HomeDirectory(), &error)) {
        std::fprintf(stderr, "tarlo: %s\n", error.c_str());
        m_failureStatus = 1;
        return false;
    }
    m_busAddress = options.bus;
    for (const std::string& warning : options.busWarnings)
        std::fprintf(stderr, "tarlo: %s\n", warning.c_str());
    m_pDocument = std::make_unique<CTarloDoc>();
    m_pDocument->OnNewDocument();
    m_pMainFrame = std::make_unique<CMainFrame>(m_busAddress);
    m_pMainFrame->SetAppCommandHandler([this](int id) { OnCommand(id); });
    m_pMainFrame->View()->SetMinScore(options.minScore);

    m_pMainFrame->setWindowTitle(QStringLiteral("Reconnaisseur de Geste"));
    m_pMainFrame->ShowWithFrame(QRect(kFrameX, kFrameY, kFrameWidth, kFrameHeight));
    ReportBusState();
    return true;
}

void CTarloApp::ReportBusState()
{
    CTarloView* view = m_pMainFrame->View();
    view->SetBusProblemHandler([](const std::string& problem) { std::fprintf(stderr, "tarlo: %s\n", problem.c_str()); });
    const std::string& reason = view->Agent().JoinError();
    if (reason.empty())
        return;
    // Off the bus, the window still recognises and draws; it only announces nothing. So the
    // word is said, once, in a box that does not hold up the window.
    std::fprintf(stderr, "tarlo: cannot join the bus '%s': %s\n", m_busAddress.c_str(), reason.c_str());
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tarlo"),
                                QStringLiteral("Impossible de rejoindre le bus %1 : %2")
                                    .arg(QString::fromStdString(m_busAddress),
                                         BusJoinReason(view->Agent().JoinErrorNumber(), reason)),
                                QMessageBox::Ok, m_pMainFrame.get());
    box->setObjectName(QStringLiteral("busJoinFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void CTarloApp::OnCommand(int commandId)
{
    switch (commandId) {
    case ID_APP_ABOUT:
        OnAppAbout();
        break;
    case ID_FILE_NEW:
        OnFileNew();
        break;
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    default:
        break; // save, undo, cut, copy, paste and the pane keys have no handler
    }
}

void CTarloApp::OnAppAbout()
{
    CAboutDlg about(m_pMainFrame.get());
    about.exec();
}

void CTarloApp::OnFileNew()
{
    m_pDocument->OnNewDocument();
}

void CTarloApp::OnFileOpen() {}

} // namespace tarlo
