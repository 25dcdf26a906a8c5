// CMainFrame: the main window. It holds the drawing view as its central widget, the menu
// "Ac&tions" / "&?" and the accelerator table; no toolbar, no status bar. Its title stays
// "Reconnaisseur de Geste". It routes the network commands to the view, opens the gallery of
// gestures and routes the other commands to the app. Closing it asks nothing and saves nothing:
// the document is never modified.
#pragma once

#include "teach/Teaching.h"
#include "view/TarloView.h"
#include "x11/FrameExtentsWatch.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <span>
#include <string>

class QAction;

namespace tarlo {

// A stroke the network names another gesture with at least this score is clearly that one: the
// guided teaching asks before it keeps it.
inline constexpr float kClearlyAnotherScore = 0.5f;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // busAddress goes to the view, which joins the bus with it.
    explicit CMainFrame(const std::string& busAddress, QWidget* parent = nullptr);

    CTarloView* View() const { return m_pView; }
    // What the view's context menu holds and does.
    CTeaching* Teaching() const { return m_pTeaching; }
    // The action of a command number (menu item or accelerator), or null.
    QAction* Action(int commandId) const;
    // The guided teaching's check: the gesture an example clearly is, as the window would name it,
    // when it is not name; empty when they may be name, or when the network knows no name.
    std::string LooksLikeAnother(const std::string& name, const CStrokesView& gesture) const;
    // The handlers of the commands the application object routes (about, new, open).
    void SetAppCommandHandler(std::function<void(int)> handler);
    // Set (tarlo --home): when test.dat could not be read at start-up, its box offers to train a
    // first network in its place; train keeps the file beside and trains, true when it did,
    // else false with the reason in *error.
    void SetFirstNetworkOffer(std::function<bool(QString* error)> train) { m_firstNetworkOffer = std::move(train); }

    // Shows the window with its outside, frame included, at the given place and size. Qt places
    // and sizes the inside; the frame is known only once the window manager has framed the
    // window, which under X11 comes after show(). The size is corrected once, as soon as the
    // frame is known (at once if it already is), and never again, so the user's own resizing is
    // left alone. Without a window manager there is no frame and nothing to correct.
    void ShowWithFrame(const QRect& outside);
    // Whether a correction is still waiting for the window manager's frame.
    bool IsWaitingForFrame() const { return m_frameSize.isValid(); }

protected:
    bool event(QEvent* event) override;

private:
    QAction* AddCommand(QWidget* owner, const QString& text, int commandId);
    void BuildMenus();
    void BuildAccelerators();
    void RouteAppCommand(int commandId);
    void ShowFailure(const CCommandFailure& failure);
    void ShowStartupFailure(const CCommandFailure& failure);
    // "Gestes…": the gallery, and from it the guided teaching.
    void OpenGallery();
    // The guided teaching's offer taken: trains, then saves if the run trained.
    void TrainAndSave();

    // Takes the frame out of the size, if it is known; true once done.
    bool FitFrame();

    CTarloView* m_pView = nullptr;
    CTeaching* m_pTeaching = nullptr; // a child of the view
    QSize m_frameSize;                // the outside size still to reach; invalid when nothing waits
    std::unique_ptr<CFrameExtentsWatch> m_frameWatch;
    std::function<void(int)> m_appCommandHandler;
    std::function<bool(QString* error)> m_firstNetworkOffer;
};

} // namespace tarlo
