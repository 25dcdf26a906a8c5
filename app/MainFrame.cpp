#include "app/MainFrame.h"

#include "app/CommandIds.h"
#include "teach/GestureGallery.h"
#include "training/GestureEnd.h"
#include "training/StrokeRecognition.h"
#include "view/FailureText.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace tarlo {

namespace {

// The accelerator table, in its order. The undo, cut, copy, paste and pane keys name commands
// that nothing handles; they are kept so the keys stay reserved and do nothing.
struct Accelerator {
    QKeyCombination keys;
    int commandId;
};

const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},         {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},        {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},         {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},       {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
    {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},   {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE}, {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
};

} // namespace

CMainFrame::CMainFrame(const std::string& busAddress, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    m_pView = new CTarloView(busAddress, this);
    m_pView->setObjectName(QStringLiteral("CTarloView"));
    setCentralWidget(m_pView);
    m_pTeaching = new CTeaching(m_pView);
    BuildMenus();
    BuildAccelerators();
    // A peer's "die" closes the window as the user would; the view has already left the bus.
    connect(m_pView, &CTarloView::busDied, this, &QWidget::close);
    connect(m_pView, &CTarloView::commandFailed, this, &CMainFrame::ShowFailure);
    connect(m_pView, &CTarloView::startupLoadFailed, this, &CMainFrame::ShowStartupFailure);
    connect(m_pTeaching, &CTeaching::commandFailed, this, &CMainFrame::ShowFailure);
    // What was taught takes effect at once: the network learns it again in the background.
    connect(m_pTeaching, &CTeaching::examplesChanged, m_pView, &CTarloView::RetrainAfterTeaching);
    connect(m_pView, &CTarloView::nonFiniteWeightsLoaded, this,
            [this](const QString& path) { QMessageBox::warning(this, tr("Tarlo"), NonFiniteWeightsMessage(path)); });
    // The next training follows gestures.txt; until then the network names another set.
    connect(m_pView, &CTarloView::gestureSetChanged, this, [this] {
        if (m_pView->SetDiffers())
            m_pView->ShowText(SetDiffersText());
    });
}

// A command the user asked for did nothing: the box says so in the window's words.
void CMainFrame::ShowFailure(const CCommandFailure& failure)
{
    QMessageBox::warning(this, tr("Tarlo"), FailureMessage(failure));
}

// The network at start-up is untrained: the box says why test.dat was not read, and with a
// working directory of Tarlo's own, offers to train a first network in its place.
void CMainFrame::ShowStartupFailure(const CCommandFailure& failure)
{
    if (!m_firstNetworkOffer) {
        ShowFailure(failure);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Tarlo"),
                    FailureMessage(failure) + QStringLiteral("\n\n") +
                        tr("Entraîner un premier réseau à sa place ? Le fichier illisible est gardé à côté, "
                           "sous un autre nom."),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("startupNetworkFailure"));
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() != QMessageBox::Yes)
        return;
    QString error;
    if (!m_firstNetworkOffer(&error)) {
        QMessageBox::warning(this, tr("Tarlo"), tr("Impossible d'entraîner un premier réseau : %1").arg(error));
        return;
    }
    m_pView->OnLoadNetwork();
}

void CMainFrame::OpenGallery()
{
    const auto teach = [this](const std::string& name, const CStrokesView& gesture) {
        return m_pTeaching->TeachGesture(name, gesture);
    };
    // A gesture of several strokes ends in the guide as in the window, by the network in use.
    CGuideEnding ending;
    ending.timeoutMs = m_pView->EndRule().timeoutMs;
    ending.farPress = [this](const CStrokesView& soFar, CPoint press) {
        return IsFarPress(m_pView->Network(), soFar, press, m_pView->EndRule());
    };
    ending.endsAtRelease = [this](const CStrokesView& soFar) {
        const CGestureNetwork& network = m_pView->Network();
        return network.HasMultistrokeGestures() && EndsAtRelease(network, soFar, m_pView->EndRule());
    };
    CGestureGallery gallery(
        CGuidedTeaching::CFunctions(
            teach,
            [this](const std::string& name, const CStrokesView& gesture) { return LooksLikeAnother(name, gesture); },
            [this] { return m_pTeaching->ForgetLastExample(); }, std::move(ending)),
        this);
    connect(&gallery, &CGestureGallery::gestureSetChanged, m_pView, &CTarloView::ReloadGestureSet);
    connect(&gallery, &CGestureGallery::gestureSetChanged, m_pView, &CTarloView::RetrainAfterTeaching);
    connect(&gallery, &CGestureGallery::trainAndSaveRequested, this, &CMainFrame::TrainAndSave);
    gallery.exec();
}

std::string CMainFrame::LooksLikeAnother(const std::string& name, const CStrokesView& gesture) const
{
    // Only a gesture the network has an output for can be told from the others.
    const CGestureNetwork& network = m_pView->Network();
    if (network.GestureSet().IndexOf(name) < 0)
        return std::string();
    CStrokeRecogniser recogniser;
    const CRecognition recognition = recogniser.RecogniseGesture(network, gesture, m_pView->MinScore());
    if (!recognition.named || recognition.score < kClearlyAnotherScore)
        return std::string();
    const std::string& winner = recognition.Name(network);
    return winner == name ? std::string() : winner;
}

// Saving after a training run that did nothing would only save the old network again.
void CMainFrame::TrainAndSave()
{
    if (m_pView->OnTrainNetwork())
        m_pView->OnSaveNetwork();
}

QAction* CMainFrame::AddCommand(QWidget* owner, const QString& text, int commandId)
{
    auto* action = new QAction(text, this);
    action->setData(commandId);
    owner->addAction(action);
    return action;
}

void CMainFrame::BuildMenus()
{
    QMenu* actions = menuBar()->addMenu(tr("Ac&tions"));
    connect(AddCommand(actions, tr("&Créer un réseau"), ID_NETWORK_CREATE), &QAction::triggered, m_pView,
            &CTarloView::OnCreateNetwork);
    connect(AddCommand(actions, tr("&Apprendre du réseau"), ID_NETWORK_TRAIN), &QAction::triggered, m_pView,
            &CTarloView::OnTrainNetwork);
    connect(AddCommand(actions, tr("&Sauvegarder le réseau"), ID_NETWORK_SAVE), &QAction::triggered, m_pView,
            &CTarloView::OnSaveNetwork);
    // Two blanks between "un" and "réseau": the item's text has always read so.
    connect(AddCommand(actions, tr("C&harger un  réseau"), ID_NETWORK_LOAD), &QAction::triggered, m_pView,
            &CTarloView::OnLoadNetwork);
    connect(AddCommand(actions, tr("&Gestes…"), ID_GESTURE_GALLERY), &QAction::triggered, this,
            &CMainFrame::OpenGallery);
    actions->addSeparator();
    connect(AddCommand(actions, tr("&Quitter"), ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(tr("&?"));
    connect(AddCommand(help, tr("&A propos de Tarlo..."), ID_APP_ABOUT), &QAction::triggered, this,
            [this] { RouteAppCommand(ID_APP_ABOUT); });
}

// Window-wide shortcuts, not in any menu. New and open go to the application object; the rest
// reach no handler, as their commands have none.
void CMainFrame::BuildAccelerators()
{
    for (const Accelerator& accelerator : kAccelerators) {
        auto* action = new QAction(this);
        action->setData(accelerator.commandId);
        action->setShortcut(QKeySequence(accelerator.keys));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        const int id = accelerator.commandId;
        connect(action, &QAction::triggered, this, [this, id] { RouteAppCommand(id); });
    }
}

void CMainFrame::SetAppCommandHandler(std::function<void(int)> handler) { m_appCommandHandler = std::move(handler); }

void CMainFrame::RouteAppCommand(int commandId)
{
    if (m_appCommandHandler)
        m_appCommandHandler(commandId);
}

QAction* CMainFrame::Action(int commandId) const
{
    for (QAction* action : findChildren<QAction*>()) {
        if (action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

void CMainFrame::ShowWithFrame(const QRect& outside)
{
    move(outside.topLeft());
    resize(outside.size());
    m_frameSize = outside.size();
    show();
    if (!FitFrame())
        m_frameWatch = std::make_unique<CFrameExtentsWatch>(*windowHandle(), [this] { FitFrame(); });
}

bool CMainFrame::FitFrame()
{
    if (!m_frameSize.isValid())
        return true;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return false; // not framed yet
    const QSize inside = m_frameSize - frame;
    m_frameSize = QSize();
    resize(inside);
    if (m_frameWatch) // not while its own callback runs: it goes once that has returned
        QTimer::singleShot(0, this, [this] { m_frameWatch.reset(); });
    return true;
}

// The frame extents usually come with the window manager's reparenting, before the move that
// follows; each geometry change until the frame is known is a moment to look again, besides the
// change of the extents themselves.
bool CMainFrame::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (m_frameSize.isValid() && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                  event->type() == QEvent::Expose || event->type() == QEvent::WindowActivate))
        FitFrame();
    return handled;
}

} // namespace tarlo
