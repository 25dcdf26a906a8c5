// CTarloApp: the application object. It names the program (Tarlo 1.1), builds the document and
// the main window (whose view's recogniser session loads the weights and joins the bus), places
// and shows the window, and handles the about box and the new document command. It stores no
// settings.
#pragma once

#include "gesture/Point.h"
#include "training/StrokeRecognition.h"
#include "x11/GlobalTrigger.h"

#include <QApplication>
#include <QLockFile>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace tarlo {

class CGlobalGestures;
class CPointerLabel;
class CMainFrame;
class CTarloDoc;

// What tarlo's command line asks for. A new option adds its field here and its row in
// CTarloApp::ParseCommandLine's table.
struct CTarloOptions {
    std::string bus;                      // the bus to join, resolved: -b, else IVYBUS, else 127.255.255.255:2010
    bool busFromEnvironment = false;      // it came from IVYBUS
    std::vector<std::string> busWarnings; // its malformed domains, which are skipped
    bool home = false;                    // --home: work in Tarlo's own directory (app/HomeDirectory.h)
    float minScore = kNetworkMinScore;    // --min-score: strokes whose score is below it stay unnamed
    bool global = false;                  // --global [TRIGGER]: strokes anywhere on the screen (X11)
    CGlobalTrigger trigger;               // its trigger, by default the right button
    int globalThreshold = kDefaultGlobalThreshold; // --global-threshold PX, logical pixels
    int globalHoldMs = kDefaultGlobalHoldMs;       // --global-hold MS: a press held is handed back
    bool globalQuiet = false;                      // --global-quiet: no name beside the pointer
    std::int64_t strokeTimeoutMs = -1;             // --stroke-timeout MS: strokes grouped into gestures; -1: not given
};

// The lock file of a --home folder: a second Tarlo there finds it held and ends.
inline constexpr const char* kHomeLockFileName = "tarlo.lock";

// The help of `tarlo --help`.
const char* TarloHelp();

class CTarloApp : public QApplication {
    Q_OBJECT

public:
    // argc and argv must outlive the application, as for every QApplication.
    CTarloApp(int& argc, char** argv);
    ~CTarloApp() override;

    // Start-up: the command line ("-b BUS"; else IVYBUS; else 127.255.255.255:2010), the
    // document, the main window at (100, 100), 250 x 400, titled "Reconnaisseur de Geste",
    // shown. With --home, first Tarlo's own working directory, with a first network trained
    // there if it has none. False (with the reason on stderr, and the exit status in
    // FailureStatus) when the command line cannot be processed or that directory not prepared.
    bool InitInstance();
    // Speaks the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) when Tarlo has a
    // translation of it, else its own French; before InitInstance. Returns the language chosen,
    // empty for the French texts as written (see Translations.h).
    QString LoadTranslations();
    // The exit status after a failed InitInstance: 2 for the command line, 1 for --home.
    int FailureStatus() const { return m_failureStatus; }
    // The end of a run: the main window (with its view, which leaves the bus) and the document go.
    void ExitInstance();

    // The options of the command line args (program name first), as CTarloOptions lists them; the
    // bus "-b BUS" or "-bBUS", else IVYBUS, else 127.255.255.255:2010. False, with the reason in
    // *error, for an argument that is no option, an option's bad value and a bus whose port or
    // domains cannot be read. (-h, --help and --version are answered by main.)
    static bool ParseCommandLine(const QStringList& args, CTarloOptions* options, std::string* error);

    void OnAppAbout();
    // A new, empty document: nothing of the program's changes.
    void OnFileNew();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CTarloDoc* Document() const { return m_pDocument.get(); }
    // The bus the view was told to join, resolved from -b or IVYBUS; the agent's JoinError says
    // whether it did.
    const std::string& Bus() const { return m_busAddress; }

private:
    void OnCommand(int commandId);
    // --global: the trigger grabbed, its strokes sent to the view. A grab that fails is said on
    // stderr and in a box that does not block, and Tarlo goes on in its window only.
    void StartGlobalGestures(const CTarloOptions& options);
    // A point of the root window (screen pixels) in the view's client pixels (logical).
    CPoint ScreenToView(const QPoint& screen) const;
    // Problems of the bus go to stderr; a failed join also to a box that does not block.
    void ReportBusState();
    // --home: the lock of dir (made if needed), held until the end. False when another Tarlo
    // holds it, after saying so on stderr and in a box: this one then ends.
    bool LockHome(const std::string& dir);

    std::string m_busAddress;
    bool m_home = false; // the working directory is Tarlo's own
    std::unique_ptr<QLockFile> m_homeLock;
    int m_failureStatus = 0;
    std::unique_ptr<CTarloDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CGlobalGestures> m_pGlobal;
    std::unique_ptr<CPointerLabel> m_pPointerLabel; // --global without --global-quiet
    bool m_globalStrokeEnding = false;              // the view names a stroke drawn anywhere
};

// The trigger as people know it, in the user's language: "le bouton droit", "Ctrl + le bouton
// gauche".
QString TriggerName(const CGlobalTrigger& trigger);
// Why the grab failed, in the user's language.
QString GlobalStartFailureReason(EGlobalStartFailure failure);

// The line tarlo --global says, and its exit status (2), where there is no X11 display to grab:
// a Wayland session (platform is Qt's, "wayland"), or none at all.
std::string GlobalNeedsX11(const std::string& platform);

} // namespace tarlo
