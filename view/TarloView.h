// CTarloView: the drawing view. It captures one left-button stroke at a time with its squares and
// trail and hands each finished one to its recogniser session (session/RecogniserSession.h),
// which names and announces it; the view draws the 17 points and the name. It also carries the
// network commands (create, train, save, load) to the session's network. Everything is drawn at
// once into a backing image that painting only copies.
#pragma once

#include "bus/BusAgent.h"
#include "service/GestureInfo.h"
#include "session/BackgroundTraining.h"
#include "session/RecogniserSession.h"
#include "stroke/StrokeCapture.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"
#include "view/CommandFailure.h"
#include "view/DeviceContext.h"

#include "training/GestureEnd.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarlo {

// A file of the working directory by its full path, as the working directory is not on screen.
QString WorkingDirectoryFile(const char* fileName);
// A command about the examples file that did nothing, as the window is told of it.
CCommandFailure ExamplesCommandFailure(CCommandFailure::ECommand command, const CExamplesFailure& reason);

class CTarloView : public QWidget {
    Q_OBJECT

public:
    // Builds the 32-32-29 network, loads test.dat if it can (silently: a first start has none),
    // and starts the session with it: it joins the bus at busAddress ("domain[,domain...]:port")
    // and subscribes to every message.
    explicit CTarloView(const std::string& busAddress, QWidget* parent = nullptr);
    ~CTarloView() override;

    // The network commands of the menu. A training run that did nothing (a file that cannot be
    // read, a new gesture without an example) returns false after commandFailed.
    void OnCreateNetwork();
    bool OnTrainNetwork();
    void OnSaveNetwork();
    void OnLoadNetwork();
    // After the user taught something (an example added or forgotten, a gesture added or removed):
    // when examples.txt exists, the network learns it (and gestures.txt, where there is one) again
    // at once, in the background, with the menu's run; until it is ready the current one names the
    // strokes. A second change during a run starts it again. The new network is then used, saved
    // to test.dat as OnSaveNetwork saves it, and the view says so in a line under its text
    // (networkRetrained). Without examples.txt, nothing. Create, train and load drop a run that is on.
    void RetrainAfterTeaching();
    // While such a run is on or waiting.
    bool IsRetraining() const { return m_retraining->Busy(); }

    // What is on screen: the backing image, RGB32, of the view's own size times the screen's
    // device pixel ratio, which it carries; everything is drawn into it in logical pixels.
    const QImage& Image() const { return m_image; }
    // While a training run is in progress.
    bool IsTraining() const { return m_bTraining; }
    // The shortest time between two repaints of a training run, in ms; negative (the default):
    // one frame of the view's screen, 16 ms where the screen does not say.
    void SetTrainingRepaintInterval(int milliseconds) { m_repaintIntervalMs = milliseconds; }

    // For teaching: the last gesture as it was stored, before resampling (empty before the first
    // stroke): its points, every stroke's, and where each stroke after the first begins (none for
    // one stroke); and the class it is known as (-1 when it was left unnamed). Teaching it under a
    // class makes that its class.
    const CPointArray& LastStroke() const { return m_lastStroke; }
    const CStrokeBreaks& LastStrokeBreaks() const { return m_lastBreaks; }
    CStrokesView LastGesture() const { return CStrokesView{m_lastStroke, m_lastBreaks}; }
    // Gestures of several strokes. While the network has multistroke gestures, or once a stroke
    // timeout is set (so that the first ones can be drawn and taught), a released stroke waits
    // for the next: the gesture ends at the timeout, at a press far from its strokes, or at once
    // when no longer gesture can begin with it (training/GestureEnd.h); its strokes stay drawn
    // together until the next gesture begins. Otherwise every stroke is a gesture, at once.
    void SetStrokeTimeout(std::int64_t milliseconds)
    {
        m_endRule.timeoutMs = milliseconds;
        m_timeoutGiven = true;
    }
    const CGestureEndRule& EndRule() const { return m_endRule; }
    bool GroupsStrokes() const { return m_timeoutGiven || Network().HasMultistrokeGestures(); }
    // Whether a gesture's strokes are waiting for the next one.
    bool GestureInProgress() const { return !m_gesturePoints.empty(); }
    int LastStrokeClass() const { return m_lastClass; }
    void SetLastStrokeClass(int gestureClass) { m_lastClass = gestureClass; }
    // Writes text (UTF-8 by Qt) over whatever name was shown, at the name's place widened to the
    // view, as "circle (3 exemples)" is longer than a name.
    void ShowText(const QString& text);
    // What ShowText last showed, until a new stroke or a resize erases it.
    const QString& ShownText() const { return m_shownText; }
    // A stroke drawn outside the view (anywhere on the screen, tarlo --global): points in the
    // view's client pixels, which may lie far outside it. It takes the left-button stroke's own
    // path: drawn, stored, recognised, announced, kept as the last stroke for teaching.
    // pressMs: when the stroke's button went down, in ms since the epoch, which may be before
    // this call (a press is a stroke only once it has moved far enough).
    void BeginStroke(CPoint point, std::int64_t pressMs)
    {
        FinishGesture(); // such a stroke is a gesture of its own
        m_strokeAlone = true;
        OnLButtonDown(point);
        m_pressMs = pressMs;
    }
    void ContinueStroke(CPoint point) { OnMouseMove(true, point); }
    void EndStroke() { OnLButtonUp(); }

    // The gesture sets. NetworkSet: what the current network names, in output order (the last
    // stroke's class is an output of it). FileSet: gestures.txt as last read (the default set
    // when it is missing or cannot be read), what the teaching menu offers and the next training
    // run uses. ReloadGestureSet reads the file again (after a change to it) and emits
    // gestureSetChanged.
    const CGestureSet& NetworkSet() const { return Network().GestureSet(); }
    const CGestureSet& FileSet() const { return m_session->FileSet(); }
    bool SetDiffers() const { return !(FileSet() == NetworkSet()); }
    void ReloadGestureSet();
    // Strokes whose highest output is below score (0..1, default 0) are left unnamed: "?" in the
    // window, no "Tarlo Gesture=" message (their "Tarlo GestureInfo" says "name=?"), and "?" in
    // the answers to other agents' requests.
    void SetMinScore(float score) { m_session->SetMinScore(score); }
    float MinScore() const { return m_session->MinScore(); }

    // The current network (a new one after OnCreateNetwork) and the bus agent, to look at; only
    // the view's commands change them.
    const CGestureNetwork& Network() const { return m_session->Network(); }
    const CBusAgent& Agent() const { return m_session->Agent(); }
    // Where the agent's bus problems go (see CBusAgent::SetProblemHandler); the view has no
    // place to show them.
    void SetBusProblemHandler(std::function<void(const std::string& problem)> handler)
    {
        m_session->Agent().SetProblemHandler(std::move(handler));
    }

signals:
    // A peer asked the program to leave the bus; emitted from the event loop, after the agent
    // has left, so a receiver may close the window and destroy this view.
    void busDied();
    // A network command (load, save, train) did nothing: the network and the files are as they
    // were. The view shows nothing itself: the window words the failure and shows it (teaching's
    // failures come from teach/Teaching.h).
    void commandFailed(const tarlo::CCommandFailure& failure);
    // The weights file at start-up is there but could not be read: the view goes on with an
    // untrained network. Emitted from the event loop, once the window is built; a missing file
    // (a first start) is no failure.
    void startupLoadFailed(const tarlo::CCommandFailure& failure);
    // Weights were loaded (at start-up, or by the load command) that hold a NaN or an infinity:
    // such a network names every stroke alike. path is the file's full path. Emitted once per
    // load; the start-up one from the event loop, once the window is built.
    void nonFiniteWeightsLoaded(const QString& path);
    // A stroke was named and announced.
    void gestureRecognized(const QString& name);
    // A stroke was left unnamed: its highest output was below the minimum score.
    void gestureUnknown();
    // FileSet() or NetworkSet() may have changed: after start-up, a load, a training run or
    // ReloadGestureSet. The window tells the user when they differ (SetDiffers).
    void gestureSetChanged();
    // A right click outside a stroke and a training run: the window opens its teaching menu there
    // (globalPosition in screen pixels) and returns once the menu has closed. From the keyboard
    // (the Menu key, Shift+F10) it opens at the last stroke's end, or the view's centre before any.
    void teachingMenuRequested(const QPoint& globalPosition);
    // The view was painted (once per paint event), for the tests of training repaints.
    void painted();
    // A network trained in the background after teaching is in use now (RetrainAfterTeaching).
    void networkRetrained();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where a menu asked for from the keyboard opens, in client pixels.
    QPoint KeyboardMenuPoint() const;
    void OnLButtonDown(CPoint point);
    void OnMouseMove(bool leftButton, CPoint point);
    void OnLButtonUp();
    // A pen's or a finger's event, drawn as the left button's; false for any other event.
    bool PenOrFinger(QEvent* event);
    // Names and announces the gesture in progress, if any; DropGesture forgets it.
    void FinishGesture();
    void DropGesture();
    // Names and announces a finished gesture, draws its name and keeps it for teaching.
    void Announce(const CFinishedStroke& finished);
    void DrawResampledMarkers(const CPointArray& points);
    // Where the view's (0, 0) is, in screen pixels; in window pixels where the platform does not
    // tell where windows are (Wayland).
    QPoint ScreenOffset() const;
    void EraseAll();
    void ResizeImage();
    void OnRetrained(std::unique_ptr<CGestureNetwork> network);
    // The view's size in logical pixels (at least 1 x 1), and the image's for a pixel ratio.
    QSize LogicalSize() const;
    QSize DeviceSize(qreal ratio) const;
    // Whether the image has the view's size at the view's current pixel ratio.
    bool ImageFitsView() const;
    void ReportFailure(CCommandFailure::ECommand command, const CWeightsFileFailure& reason,
                       const CNetworkFileFailure* network = nullptr);
    CCommandFailure WeightsFailure(CCommandFailure::ECommand command, const CWeightsFileFailure& reason,
                                   const CNetworkFileFailure* network) const;
    CDeviceContext GetDC();
    int RepaintInterval() const;

    // The recogniser: network, bus agent, announcements, answers to requests.
    std::unique_ptr<CRecogniserSession> m_session;
    std::unique_ptr<CBackgroundTraining> m_retraining;
    // The stroke being drawn, from its press to its release, and the press and release times in
    // ms since the epoch.
    CStrokeCapture m_capture;
    std::int64_t m_pressMs = 0;
    std::int64_t m_releaseMs = 0;
    QImage m_image;
    bool m_bTraining = false;
    int m_repaintIntervalMs = -1;

    // The gesture in progress, while strokes are grouped: every stroke's points, the breaks, its
    // box (the strokes' boxes' corners), its positions, its first press; the timer that ends it;
    // whether the stroke being drawn is one alone (from BeginStroke).
    CPointArray m_gesturePoints;
    CStrokeBreaks m_gestureBreaks;
    CStrokeBox m_gestureBox;
    std::int64_t m_gesturePositions = 0;
    std::int64_t m_gesturePressMs = 0;
    QTimer m_gestureTimer;
    CGestureEndRule m_endRule;
    bool m_timeoutGiven = false;
    bool m_strokeAlone = false;
    int m_fingerId = -1; // the finger drawing on a touch screen

    // Teaching: the last gesture as it was stored (empty before the first) and the class it was
    // named (-1 when left unnamed).
    CPointArray m_lastStroke;
    CStrokeBreaks m_lastBreaks;
    int m_lastClass = -1;      // an output of the network that named it
    int m_shownTextBottom = 0; // below ShowText's last lines, 0 once erased
    QString m_shownText;

    // The tests' view of the stroke buffer and their hold on the network (tests/view).
    friend class CTarloViewTestPeer;
};

} // namespace tarlo
