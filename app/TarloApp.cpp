#include "app/TarloApp.h"

#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/PointerLabel.h"
#include "app/TarloDoc.h"
#include "app/Translations.h"
#include "bus/BusAddress.h"
#include "cmdline/CommandLine.h"
#include "cmdline/HomeDirectory.h"
#include "cmdline/Version.h"
#include "view/FailureText.h"
#include "x11/GlobalGestures.h"

#include "app/Icons.h"

#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace tarlo {

namespace {

// The main window's place and size in screen pixels, frame included.
constexpr int kFrameX = 100, kFrameY = 100, kFrameWidth = 250, kFrameHeight = 400;
// The trail of a stroke drawn anywhere on the screen, in logical pixels.
constexpr double kTrailWidth = 3.0;

} // namespace

QString TriggerName(const CGlobalTrigger& trigger)
{
    // The buttons as a desktop names them; 4 to 7 are the wheel's turns.
    static const char* const kButtons[] = {
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "le bouton gauche"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "le bouton du milieu"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "le bouton droit"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "la molette vers le haut"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "la molette vers le bas"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "la molette vers la gauche"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "la molette vers la droite"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "le bouton précédent"),
        QT_TRANSLATE_NOOP("tarlo::CTarloApp", "le bouton suivant"),
    };
    const QString button = trigger.button >= 1 && trigger.button <= 9
                               ? CTarloApp::tr(kButtons[trigger.button - 1])
                               : CTarloApp::tr("le bouton %1").arg(trigger.button);
    // The keys in the order desktops write them, as they are printed on the keys.
    QStringList keys;
    if ((trigger.modifiers & kControlMask) != 0)
        keys << CTarloApp::tr("Ctrl");
    if ((trigger.modifiers & kAltMask) != 0)
        keys << CTarloApp::tr("Alt");
    if ((trigger.modifiers & kShiftMask) != 0)
        keys << CTarloApp::tr("Maj");
    if ((trigger.modifiers & kSuperMask) != 0)
        keys << CTarloApp::tr("Super");
    if (keys.isEmpty())
        return button;
    return keys.join(QStringLiteral(" + ")) + QStringLiteral(" + ") + button;
}

QString GlobalStartFailureReason(EGlobalStartFailure failure)
{
    switch (failure) {
    case EGlobalStartFailure::NoDisplay:
        return CTarloApp::tr("l'écran X ne s'ouvre pas");
    case EGlobalStartFailure::NoXTest:
        return CTarloApp::tr("le serveur X n'a pas l'extension XTEST, qui rend les clics");
    case EGlobalStartFailure::Held:
        return CTarloApp::tr("un autre programme le tient déjà");
    case EGlobalStartFailure::Refused:
    case EGlobalStartFailure::None:
        break;
    }
    return CTarloApp::tr("le serveur X a refusé");
}

std::string GlobalNeedsX11(const std::string& platform)
{
    return "--global needs an X11 display, not '" + platform +
           "': under Wayland no program may follow the pointer over other windows "
           "(the README's \"Gestures anywhere\" says what to do instead)";
}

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
    m_pGlobal.reset(); // the trigger is free again
    m_pPointerLabel.reset();
    m_pMainFrame.reset();
    m_pDocument.reset();
    m_homeLock.reset(); // the folder is free for another Tarlo
}

const char* TarloHelp()
{
    static const std::string help =
        std::string("usage: tarlo [-b BUS] [--home] [--min-score S] [--global [TRIGGER]] [--global-threshold PX]\n"
                    "             [--global-hold MS] [--global-quiet] [--stroke-timeout MS]\n"
                    "  -b BUS         the Ivy bus to join, \"domain[,domain...]:port\"; without it, the\n"
                    "                 IVYBUS environment variable, else ") +
        kIvyDefaultBus +
        "\n"
        "  --home         work in $TARLO_HOME, else $XDG_DATA_HOME/tarlo, else\n"
        "                 ~/.local/share/tarlo (created if needed, with a first\n"
        "                 network trained into its test.dat), not the current directory\n"
        "  --min-score S  name a stroke only when its score is at least S (0 to 1; default\n"
        "                 0, or 0.5 with a taught set of your own);\n"
        "                 otherwise show ? and send nothing\n"
        "  --global [TRIGGER]\n"
        "                 X11: while TRIGGER is held, a stroke may be drawn anywhere on the\n"
        "                 screen; TRIGGER is a mouse button 1 to 9 with modifiers ctrl, shift,\n"
        "                 alt or super before it (3, the default; 2; ctrl+1; super+shift+1);\n"
        "                 a press that moves less than the threshold is handed back as a click\n"
        "  --global-threshold PX\n"
        "                 that threshold, in logical pixels (1 to 1000, default 8)\n"
        "  --global-hold MS\n"
        "                 a press held that long within the threshold is handed back at once,\n"
        "                 the release when it comes (0 to 10000 ms, default 250; 0: never)\n"
        "  --global-quiet\n"
        "                 no name shown beside the pointer after a stroke drawn anywhere\n"
        "  --stroke-timeout MS\n"
        "                 a gesture may have several strokes: it ends MS milliseconds (100 to\n"
        "                 10000) after a release with no new press; without it, 2000 once the\n"
        "                 network knows gestures of several strokes, else one stroke each\n"
        "  --version      the version\n";
    return help.c_str();
}

// The options are -b BUS, --home, --min-score S, --global [TRIGGER], --global-threshold PX,
// --global-hold MS and --global-quiet; any argument that is not an option can only be a mistake, as the program opens
// no documents.
bool CTarloApp::ParseCommandLine(const QStringList& args, CTarloOptions* options, std::string* error)
{
    std::string bus;
    bool home = false, quiet = false;
    std::string minScore; // none: the network's own
    std::string global, threshold, hold, strokeTimeout;
    static const std::string missingBus =
        std::string("option -b needs a bus address, for example -b ") + kIvyDefaultBus;
    const CCommandLineOption table[] = {
        {.name = "-b", .value = &bus, .emptyValueAllowed = true, .missingValue = missingBus.c_str()},
        {.name = "--home", .flag = &home},
        {.name = "--min-score", .value = &minScore},
        {.name = "--global", .value = &global, .implicitValue = kDefaultGlobalTrigger},
        {.name = "--global-threshold", .value = &threshold},
        {.name = "--global-hold", .value = &hold},
        {.name = "--global-quiet", .flag = &quiet},
        {.name = "--stroke-timeout", .value = &strokeTimeout},
    };
    const CCommandLine grammar{.program = "tarlo", .help = TarloHelp(), .options = table};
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
    if (!minScore.empty() && !ParseMinScore(minScore, &options->minScore, error))
        return false;
    options->global = !global.empty();
    if (options->global && !ParseGlobalTrigger(global, &options->trigger, error))
        return false;
    if (!threshold.empty() && !options->global) {
        *error = "--global-threshold goes with --global";
        return false;
    }
    if (!threshold.empty() && !ParseGlobalThreshold(threshold, &options->globalThreshold, error))
        return false;
    if ((quiet || !hold.empty()) && !options->global) {
        *error = quiet ? "--global-quiet goes with --global" : "--global-hold goes with --global";
        return false;
    }
    if (!hold.empty() && !ParseGlobalHold(hold, &options->globalHoldMs, error))
        return false;
    options->globalQuiet = quiet;
    if (!strokeTimeout.empty()) {
        const bool digits =
            strokeTimeout.size() <= 5 && strokeTimeout.find_first_not_of("0123456789") == std::string::npos;
        options->strokeTimeoutMs = digits ? std::stoll(strokeTimeout) : 0;
        if (options->strokeTimeoutMs < 100 || options->strokeTimeoutMs > 10000) {
            *error =
                "--stroke-timeout needs a whole number of milliseconds from 100 to 10000, not '" + strokeTimeout + "'";
            return false;
        }
    }
    options->home = home;
    // A bus whose port or domains cannot be read would leave the program alone and silent on no
    // bus at all. As the other Ivy programs do, a malformed domain among good ones is skipped.
    const BusChoice choice = ChooseBus(bus);
    options->bus = choice.address;
    options->busFromEnvironment = choice.fromEnvironment;
    if (!choice.parsed.ok) {
        *error = "cannot join the bus " + choice.named + ": " + choice.parsed.error;
        return false;
    }
    options->busWarnings = choice.warnings;
    return true;
}

bool CTarloApp::InitInstance()
{
    std::string error;
    CTarloOptions options;
    if (!ParseCommandLine(arguments(), &options, &error)) {
        const std::string_view help(TarloHelp());
        const std::string_view usage = help.substr(0, help.find('\n') + 1); // the help's first line
        std::fprintf(stderr, "tarlo: %s\n%.*s", error.c_str(), static_cast<int>(usage.size()), usage.data());
        m_failureStatus = kExitUsage;
        return false;
    }
    if (options.global && platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "tarlo: %s\n", GlobalNeedsX11(platformName().toStdString()).c_str());
        m_failureStatus = kExitUsage;
        return false;
    }
    // One Tarlo a folder, or two would write its files over each other; taken before anything
    // there is read or written, a first network included.
    if (options.home && !LockHome(HomeDirectory())) {
        m_failureStatus = 1;
        return false;
    }
    // Before the view exists: it loads test.dat from the working directory.
    if (options.home && !EnterHomeDirectory(HomeDirectory(), &error)) {
        std::fprintf(stderr, "tarlo: %s\n", error.c_str());
        m_failureStatus = 1;
        return false;
    }
    m_home = options.home;
    m_busAddress = options.bus;
    for (const std::string& warning : options.busWarnings)
        std::fprintf(stderr, "tarlo: %s\n", warning.c_str());
    m_pDocument = std::make_unique<CTarloDoc>();
    m_pDocument->OnNewDocument();
    m_pMainFrame = std::make_unique<CMainFrame>(m_busAddress);
    m_pMainFrame->SetAppCommandHandler([this](int id) { OnCommand(id); });
    if (options.home) {
        m_pMainFrame->SetFirstNetworkOffer([](QString* why) {
            std::string keptAs, reason;
            if (!ReplaceUnreadableNetwork(&keptAs, &reason)) {
                *why = QString::fromStdString(reason);
                return false;
            }
            std::fprintf(stderr, "tarlo: the unreadable weights file is kept as %s\n", keptAs.c_str());
            return true;
        });
    }
    m_pMainFrame->View()->SetMinScore(options.minScore);
    if (options.strokeTimeoutMs >= 0)
        m_pMainFrame->View()->SetStrokeTimeout(options.strokeTimeoutMs);

    m_pMainFrame->setWindowTitle(tr("Reconnaisseur de Geste"));
    m_pMainFrame->ShowWithFrame(QRect(kFrameX, kFrameY, kFrameWidth, kFrameHeight));
    ReportBusState();
    if (options.global)
        StartGlobalGestures(options);
    return true;
}

QString CTarloApp::LoadTranslations() { return InstallTranslations(*this, QLocale::system().uiLanguages()); }

void CTarloApp::StartGlobalGestures(const CTarloOptions& options)
{
    // The grab works in the screen's own pixels; the threshold and the trail are logical.
    const qreal ratio = primaryScreen() != nullptr ? primaryScreen()->devicePixelRatio() : 1.0;
    const int threshold = static_cast<int>(std::lround(options.globalThreshold * ratio));
    const int trailWidth = static_cast<int>(std::lround(kTrailWidth * ratio));
    m_pGlobal = std::make_unique<CGlobalGestures>();
    m_pGlobal->SetHoldTime(options.globalHoldMs);
    std::string error;
    EGlobalStartFailure failure = EGlobalStartFailure::None;
    if (!m_pGlobal->Start(nullptr, options.trigger, threshold, trailWidth, &error, &failure)) {
        m_pGlobal.reset();
        // The window still recognises its own strokes, so the word is said once and it goes on.
        std::fprintf(stderr, "tarlo: cannot grab the trigger %s: %s; strokes count in the window only\n",
                     options.trigger.text.c_str(), error.c_str());
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Tarlo"),
                                    tr("Impossible de saisir %1 pour les tracés faits partout : %2. Seuls les tracés "
                                       "faits dans la fenêtre sont reconnus.")
                                        .arg(TriggerName(options.trigger), GlobalStartFailureReason(failure)),
                                    QMessageBox::Ok, m_pMainFrame.get());
        box->setObjectName(QStringLiteral("globalGrabFailure"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        return;
    }
    CTarloView* view = m_pMainFrame->View();
    connect(m_pGlobal.get(), &CGlobalGestures::strokeStarted, view,
            [this, view](const QPoint& p, qint64 pressMs) { view->BeginStroke(ScreenToView(p), pressMs); });
    connect(m_pGlobal.get(), &CGlobalGestures::strokeMoved, view,
            [this, view](const QPoint& p) { view->ContinueStroke(ScreenToView(p)); });
    connect(m_pGlobal.get(), &CGlobalGestures::strokeEnded, view, [this, view] {
        m_globalStrokeEnding = true;
        view->EndStroke();
        m_globalStrokeEnding = false;
    });
    // The name of a stroke drawn anywhere, beside the pointer, where the eyes are.
    if (!options.globalQuiet) {
        m_pPointerLabel = std::make_unique<CPointerLabel>();
        connect(view, &CTarloView::gestureRecognized, this, [this](const QString& name) {
            if (m_globalStrokeEnding)
                m_pPointerLabel->ShowText(name);
        });
        connect(view, &CTarloView::gestureUnknown, this, [this] {
            if (m_globalStrokeEnding)
                m_pPointerLabel->ShowText(QStringLiteral("?"));
        });
    }
    connect(m_pGlobal.get(), &CGlobalGestures::stopped, this, [](const QString& reason) {
        std::fprintf(stderr, "tarlo: strokes outside the window have stopped: %s\n", reason.toUtf8().constData());
    });
}

// Qt keeps each screen's top left where the X server has it and divides only the distances
// within the screen by its pixel ratio.
CPoint CTarloApp::ScreenToView(const QPoint& screen) const
{
    QPointF logical = screen;
    for (const QScreen* each : screens()) {
        const QRect geometry = each->geometry();
        const qreal ratio = each->devicePixelRatio();
        const QRect native(geometry.topLeft(), geometry.size() * ratio);
        if (native.contains(screen)) {
            logical = QPointF(geometry.topLeft()) + QPointF(screen - geometry.topLeft()) / ratio;
            break;
        }
    }
    const QPoint client = m_pMainFrame->View()->mapFromGlobal(logical).toPoint();
    return CPoint{client.x(), client.y()};
}

void CTarloApp::ReportBusState()
{
    CTarloView* view = m_pMainFrame->View();
    view->SetBusProblemHandler(
        [](const std::string& problem) { std::fprintf(stderr, "tarlo: %s\n", problem.c_str()); });
    const std::string& reason = view->Agent().JoinError();
    if (reason.empty())
        return;
    // Off the bus, the window still recognises and draws; it only announces nothing. So the
    // word is said, once, in a box that does not hold up the window.
    std::fprintf(stderr, "tarlo: cannot join the bus '%s': %s\n", m_busAddress.c_str(), reason.c_str());
    auto* box = new QMessageBox(
        QMessageBox::Warning, tr("Tarlo"),
        tr("Impossible de rejoindre le bus %1 : %2")
            .arg(QString::fromStdString(m_busAddress), BusJoinReason(view->Agent().JoinErrorNumber(), reason)),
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
    default:
        // Open (a document would read nothing), save, undo, cut, copy, paste and the pane keys
        // have no handler.
        break;
    }
}

bool CTarloApp::LockHome(const std::string& dir)
{
    if (dir.empty() || !QDir().mkpath(QString::fromStdString(dir)))
        return true; // entering it says why it cannot be
    const QString path = QString::fromStdString(dir) + QStringLiteral("/") + QLatin1String(kHomeLockFileName);
    m_homeLock = std::make_unique<QLockFile>(path);
    m_homeLock->setStaleLockTime(0); // only the lock of a process that has ended is taken over
    if (m_homeLock->tryLock(0))
        return true;
    if (m_homeLock->error() != QLockFile::LockFailedError) {
        // A folder where no lock can be made (read-only, full) is worked in all the same.
        std::fprintf(stderr, "tarlo: cannot lock %s; another Tarlo working there would not be noticed\n",
                     path.toLocal8Bit().constData());
        m_homeLock.reset();
        return true;
    }
    qint64 pid = 0;
    QString host, application;
    m_homeLock->getLockInfo(&pid, &host, &application);
    m_homeLock.reset();
    std::fprintf(stderr, "tarlo: Tarlo already works in %s (process %lld); one at a time in a folder\n", dir.c_str(),
                 static_cast<long long>(pid));
    QMessageBox box(QMessageBox::Warning, tr("Tarlo"),
                    tr("Tarlo travaille déjà dans %1 (processus %2). Un seul Tarlo à la fois dans un dossier : deux "
                       "écriraient ses fichiers l'un sur l'autre. Utilisez la fenêtre déjà ouverte.")
                        .arg(QString::fromStdString(dir))
                        .arg(pid));
    box.setObjectName(QStringLiteral("homeLocked"));
    box.exec();
    return false;
}

void CTarloApp::OnAppAbout()
{
    CAboutDlg about(m_pMainFrame.get(), m_home);
    about.exec();
}

void CTarloApp::OnFileNew() { m_pDocument->OnNewDocument(); }

} // namespace tarlo
