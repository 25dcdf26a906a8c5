// The drawing view: stroke capture with its feedback, the session's name of each stroke, and the
// network commands. Handlers draw at once into m_image through a CDeviceContext and then ask
// for an update; paintEvent only copies the image, and a new stroke or a resize erases it.
#include "view/TarloView.h"

#include "view/FailureText.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <string>
#include <utility>

namespace tarlo {

namespace {

// Where the gesture name goes, client pixels (right and bottom exclusive).
constexpr CRect kNameRect{20, 20, 200, 50};
// Marker squares and circles reach this far from their point: corners (x-2, y-2), (x+2, y+2).
constexpr int kMarkerReach = 2;
// The pen of the resampled points' circles: pure red, 3 pixels wide.
constexpr CPen kRedPen{qRgb(255, 0, 0), 3};

CPoint ToPoint(QPointF position)
{
    const QPoint rounded = position.toPoint();
    return CPoint{rounded.x(), rounded.y()};
}

CPoint ToPoint(const QMouseEvent* event) { return ToPoint(event->position()); }

void MarkerSquare(CDeviceContext& dc, CPoint point)
{
    dc.Rectangle(point.x - kMarkerReach, point.y - kMarkerReach, point.x + kMarkerReach, point.y + kMarkerReach);
}

} // namespace

QString WorkingDirectoryFile(const char* fileName)
{
    return QDir::current().absoluteFilePath(QString::fromUtf8(fileName));
}

CTarloView::CTarloView(const std::string& busAddress, QWidget* parent)
    : QWidget(parent), m_image(1, 1, QImage::Format_RGB32)
{
    m_image.fill(Qt::white);
    // Painting copies every pixel of the image, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keyboard reaches the teaching menu too (the Menu key, Shift+F10); the window's own
    // shortcuts and menu keys work whichever widget has the focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents); // one finger draws

    m_session = std::make_unique<CRecogniserSession>(busAddress, kAgentName, std::make_unique<CGestureNetwork>());
    m_retraining = std::make_unique<CBackgroundTraining>(
        [this](std::unique_ptr<CGestureNetwork> network) { OnRetrained(std::move(network)); });
    // A first start has no weights file: the fresh network names no stroke, and says how to train
    // it at each one, until it is trained or loaded, so a failure here is not shown. Weights that load but are
    // not all finite are told, once the window (which connects after building the view) hears.
    CNetworkFileFailure loadFailure;
    if (m_session->LoadNetwork(kWeightsFileName, &loadFailure)) {
        if (Network().Perceptron().HasNonFiniteWeights())
            QMetaObject::invokeMethod(
                this, [this] { emit nonFiniteWeightsLoaded(WorkingDirectoryFile(kWeightsFileName)); },
                Qt::QueuedConnection);
    } else if (!(loadFailure.file.kind == CFileFailure::EKind::System && loadFailure.file.systemError == ENOENT)) {
        // There but unreadable: the untrained network would name strokes as if nothing were wrong.
        const CCommandFailure failure = WeightsFailure(CCommandFailure::ECommand::Load, loadFailure.file, &loadFailure);
        QMetaObject::invokeMethod(
            this, [this, failure] { emit startupLoadFailed(failure); }, Qt::QueuedConnection);
    }
    // A gesture set file that cannot be read is told when it matters, at the next training run.
    m_session->ReadFileSet(kGestureSetFileName);
    QMetaObject::invokeMethod(
        this, [this] { emit gestureSetChanged(); }, Qt::QueuedConnection);

    m_gestureTimer.setSingleShot(true);
    connect(&m_gestureTimer, &QTimer::timeout, this, &CTarloView::FinishGesture);

    m_session->Agent().SubscribeAll(); // a failed bind only means no messages are kept: nothing to show
    // The agent calls this from inside its own socket handling; the window may only close once
    // that has returned, so the signal goes through the event loop.
    m_session->Agent().SetDieHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { emit busDied(); }, Qt::QueuedConnection);
    });
}

CTarloView::~CTarloView() = default; // the session leaves the bus

CDeviceContext CTarloView::GetDC()
{
    // A hidden widget gets its resize event only when shown; the image follows its size (and
    // its screen's pixel ratio) anyway.
    if (!ImageFitsView())
        ResizeImage();
    return CDeviceContext(m_image, font(), LogicalSize());
}

// ---- stroke capture -------------------------------------------------------------------------

void CTarloView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(ToPoint(event));
}

void CTarloView::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps delivering moves to the widget that took the press, even outside it, so points
    // beyond the client area (negative ones included) arrive here as the capture would give them.
    OnMouseMove((event->buttons() & Qt::LeftButton) != 0, ToPoint(event));
}

void CTarloView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
}

void CTarloView::OnLButtonDown(CPoint point)
{
    if (GestureInProgress()) {
        m_gestureTimer.stop();
        if (IsFarPress(Network(), CStrokesView{m_gesturePoints, m_gestureBreaks}, point, m_endRule))
            FinishGesture(); // the press begins the next gesture
    }
    if (!GestureInProgress())
        EraseAll(); // the previous gesture, its name and any learning curve go at once
    m_capture.Begin(point);
    m_pressMs = QDateTime::currentMSecsSinceEpoch();
    CDeviceContext dc = GetDC();
    MarkerSquare(dc, point);
    update();
}

void CTarloView::OnMouseMove(bool leftButton, CPoint point)
{
    const CPoint previous = m_capture.Last();
    if (!leftButton || !m_capture.Add(point))
        return; // the same position again stores and draws nothing
    CDeviceContext dc = GetDC();
    const CPoint segment[2] = {previous, point};
    dc.Polyline(segment, 2);
    MarkerSquare(dc, point);
    update();
}

void CTarloView::OnLButtonUp()
{
    m_releaseMs = QDateTime::currentMSecsSinceEpoch();
    // The store merges its shortest segment when full (the resampling's own reduction) to make
    // room, rather than starting over, so a long stroke keeps its whole shape in 1000 points.
    const std::span<const CPoint> stroke = m_capture.End();
    const CStrokeBox& box = m_capture.Box();
    const bool alone = std::exchange(m_strokeAlone, false);
    if (alone || !GroupsStrokes()) {
        if (stroke.size() >= 2) { // the stroke as stored, for teaching
            m_lastStroke.assign(stroke.begin(), stroke.end());
            m_lastBreaks.clear();
        }
        const QPoint offset = ScreenOffset();
        Announce({.points = stroke,
                  .box = &box,
                  .breaks = {},
                  .positions = -1,
                  .offsetX = offset.x(),
                  .offsetY = offset.y(),
                  .pressMs = m_pressMs,
                  .releaseMs = m_releaseMs});
        return;
    }
    // A click without a move is no stroke, unless it adds a dot to a gesture in progress.
    if (stroke.empty() || (stroke.size() < 2 && !GestureInProgress()) || box.Count() == 0)
        return;
    // A gesture holds what a request or a line of examples.txt holds: a stroke that would take it
    // past 1000 points begins the next one.
    if (GestureInProgress() && m_gesturePoints.size() + stroke.size() > kMaxExamplePoints)
        FinishGesture();
    if (GestureInProgress())
        m_gestureBreaks.push_back(static_cast<std::uint32_t>(m_gesturePoints.size()));
    else
        m_gesturePressMs = m_pressMs;
    m_gesturePoints.insert(m_gesturePoints.end(), stroke.begin(), stroke.end());
    m_gestureBox.Add(CPoint{static_cast<std::int32_t>(box.Left()), static_cast<std::int32_t>(box.Top())});
    m_gestureBox.Add(CPoint{static_cast<std::int32_t>(box.Left() + box.Width() - 1),
                            static_cast<std::int32_t>(box.Top() + box.Height() - 1)});
    m_gesturePositions += box.Count();
    const CStrokesView gesture{m_gesturePoints, m_gestureBreaks};
    if (gesture.Count() >= kMaxGestureStrokes || (m_gesturePoints.size() >= 2 && Network().HasMultistrokeGestures() &&
                                                  EndsAtRelease(Network(), gesture, m_endRule)))
        FinishGesture();
    else
        m_gestureTimer.start(static_cast<int>(std::clamp<std::int64_t>(m_endRule.timeoutMs, 0, 600000)));
}

void CTarloView::FinishGesture()
{
    m_gestureTimer.stop();
    if (!GestureInProgress())
        return;
    if (m_gesturePoints.size() >= 2) {
        m_lastStroke = m_gesturePoints;
        m_lastBreaks = m_gestureBreaks;
    }
    const QPoint offset = ScreenOffset();
    const CFinishedStroke finished{.points = m_gesturePoints,
                                   .box = &m_gestureBox,
                                   .breaks = m_gestureBreaks,
                                   .positions = m_gesturePositions,
                                   .offsetX = offset.x(),
                                   .offsetY = offset.y(),
                                   .pressMs = m_gesturePressMs,
                                   .releaseMs = m_releaseMs};
    Announce(finished);
    DropGesture();
}

void CTarloView::DropGesture()
{
    m_gestureTimer.stop();
    m_gesturePoints.clear();
    m_gestureBreaks.clear();
    m_gestureBox.Clear();
    m_gesturePositions = 0;
}

void CTarloView::Announce(const CFinishedStroke& finished)
{
    const CRecognition recognition = m_session->OnStroke(finished);
    if (!recognition.stroke)
        return; // a click without a move is no stroke: nothing drawn, nothing sent
    DrawResampledMarkers(m_session->Recogniser().Resampled());
    // Doubtful: left unnamed, "?" drawn, and only the detailed event sent.
    m_lastClass = recognition.named ? recognition.winner : -1;
    const std::string& name = recognition.Name(Network());
    if (recognition.blank)
        ShowText(UntrainedNetworkText()); // "?", and how to train it
    else
        GetDC().DrawText(name.c_str(), kNameRect);
    update();
    if (recognition.named)
        emit gestureRecognized(QString::fromStdString(name));
    else
        emit gestureUnknown();
}

void CTarloView::DrawResampledMarkers(const CPointArray& points)
{
    CDeviceContext dc = GetDC();
    const CPen kept = dc.SelectPen(kRedPen);
    for (const CPoint p : points)
        dc.Ellipse(p.x - kMarkerReach, p.y - kMarkerReach, p.x + kMarkerReach, p.y + kMarkerReach);
    dc.SelectPen(kept);
}

QPoint CTarloView::ScreenOffset() const
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return mapTo(window(), QPoint(0, 0));
    return mapToGlobal(QPoint(0, 0));
}

// ---- network commands -----------------------------------------------------------------------

void CTarloView::OnCreateNetwork()
{
    DropGesture();
    m_retraining->Cancel();
    m_capture.ClearPoints();
    m_lastClass = -1;
    m_session->SetNetwork(std::make_unique<CGestureNetwork>()); // all weights 0.0, no activation
    emit gestureSetChanged();
}

// The run draws its learning curve straight into the image and repaints the view now and then,
// at most once per display frame; repaint() paints without handling any queued input, so no
// stroke or command can run inside a training run.
bool CTarloView::OnTrainNetwork()
{
    m_retraining->Cancel(); // this run's network is the one to keep
    // The set of gestures.txt, if there is one, and the taught strokes of examples.txt, if
    // there is one; without them the run is the untaught one of the 29 built-ins, bit for bit.
    const CPreparedTraining prepared =
        m_session->PrepareTraining({.gestureSet = kGestureSetFileName, .examples = kExamplesFileName});
    CCommandFailure failure;
    switch (prepared.failure) {
    case CPreparedTraining::EFailure::None:
        break;
    case CPreparedTraining::EFailure::GestureSet:
        failure.command = CCommandFailure::ECommand::GestureSet;
        failure.path = WorkingDirectoryFile(kGestureSetFileName).toStdString();
        failure.reason = prepared.setFailure.file;
        failure.gestureSet = prepared.setFailure;
        emit commandFailed(failure);
        emit gestureSetChanged();
        return false;
    case CPreparedTraining::EFailure::Examples:
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Train, prepared.examplesFailure));
        return false;
    case CPreparedTraining::EFailure::Untaught:
        failure.command = CCommandFailure::ECommand::Train;
        failure.path = WorkingDirectoryFile(kExamplesFileName).toStdString();
        failure.untaughtGesture = FileSet().Name(static_cast<std::size_t>(prepared.untaughtGesture));
        emit commandFailed(failure);
        return false;
    }
    DropGesture(); // its strokes were drawn for the network that goes
    CDeviceContext dc = GetDC();
    const int interval = RepaintInterval();
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    dc.SetProgressHook([this, interval, &sinceRepaint](std::uint32_t, std::uint32_t) {
        if (sinceRepaint.elapsed() >= interval) {
            repaint();
            sinceRepaint.restart();
        }
    });
    m_lastClass = -1;
    m_bTraining = true;
    std::string error;
    const bool trained = m_session->Network().Train(dc, kTrainingIterations, kLearningRate, kMomentum, &error);
    m_bTraining = false;
    assert(trained); // only a length above 65535 or an untaught new gesture is refused
    (void)trained;
    update();
    emit gestureSetChanged();
    return true;
}

int CTarloView::RepaintInterval() const
{
    if (m_repaintIntervalMs >= 0)
        return m_repaintIntervalMs;
    const QScreen* display = screen();
    const double hertz = display != nullptr ? display->refreshRate() : 0.0;
    return hertz >= 1.0 ? static_cast<int>(1000.0 / hertz) : 16;
}

void CTarloView::OnSaveNetwork()
{
    CNetworkFileFailure failure;
    if (!m_session->SaveNetwork(kWeightsFileName, &failure))
        ReportFailure(CCommandFailure::ECommand::Save, failure.file);
}

void CTarloView::OnLoadNetwork()
{
    m_retraining->Cancel();
    CNetworkFileFailure failure;
    if (!m_session->LoadNetwork(kWeightsFileName, &failure)) {
        ReportFailure(CCommandFailure::ECommand::Load, failure.file, &failure);
        return;
    }
    DropGesture();
    m_lastClass = -1; // the output numbers may name other gestures now
    if (Network().Perceptron().HasNonFiniteWeights())
        emit nonFiniteWeightsLoaded(WorkingDirectoryFile(kWeightsFileName));
    emit gestureSetChanged();
}

void CTarloView::RetrainAfterTeaching()
{
    if (!QFileInfo::exists(WorkingDirectoryFile(kExamplesFileName)))
        return; // nothing was ever taught here: the explicit runs only, as they always were
    CPreparedTraining prepared =
        tarlo::PrepareTraining({.gestureSet = kGestureSetFileName, .examples = kExamplesFileName}, nullptr);
    if (prepared.failure != CPreparedTraining::EFailure::None)
        return; // "Apprendre du réseau" says why; the network in use stays
    m_retraining->Start(std::move(prepared.network));
}

void CTarloView::OnRetrained(std::unique_ptr<CGestureNetwork> network)
{
    m_lastClass = -1; // the output numbers may name other gestures now
    m_session->SetNetwork(std::move(network));
    m_session->ReadFileSet(kGestureSetFileName);
    OnSaveNetwork();
    const QString notice = RetrainedText();
    ShowText(m_shownText.isEmpty() ? notice : m_shownText + QLatin1Char('\n') + notice);
    emit gestureSetChanged();
    emit networkRetrained();
}

void CTarloView::ReloadGestureSet()
{
    m_session->ReadFileSet(kGestureSetFileName);
    emit gestureSetChanged();
}

// A command the user asked for and that did nothing must say so; the network is unchanged.
void CTarloView::ReportFailure(CCommandFailure::ECommand command, const CWeightsFileFailure& reason,
                               const CNetworkFileFailure* network)
{
    emit commandFailed(WeightsFailure(command, reason, network));
}

CCommandFailure CTarloView::WeightsFailure(CCommandFailure::ECommand command, const CWeightsFileFailure& reason,
                                           const CNetworkFileFailure* network) const
{
    CCommandFailure failure;
    failure.command = command;
    failure.path = WorkingDirectoryFile(kWeightsFileName).toStdString();
    failure.reason = reason;
    if (network != nullptr)
        failure.network = *network;
    return failure;
}

CCommandFailure ExamplesCommandFailure(CCommandFailure::ECommand command, const CExamplesFailure& reason)
{
    CCommandFailure failure;
    failure.command = command;
    failure.path = WorkingDirectoryFile(kExamplesFileName).toStdString();
    failure.reason = reason.file;
    failure.examples = reason;
    return failure;
}

// ---- teaching -------------------------------------------------------------------------------

void CTarloView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_capture.Drawing() || m_bTraining)
        return;      // a stroke in progress keeps the mouse
    FinishGesture(); // the menu is about the gesture just drawn, all its strokes
    // A platform may send its own menu key here too, placed at the pointer.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    emit teachingMenuRequested(fromKeyboard ? mapToGlobal(KeyboardMenuPoint()) : event->globalPos());
}

void CTarloView::keyPressEvent(QKeyEvent* event)
{
    // Taken here, accepted, so that no platform turns the Menu key into a second request.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, KeyboardMenuPoint(), mapToGlobal(KeyboardMenuPoint()));
        contextMenuEvent(&menu);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The last stroke's end, where the eye is after drawing it, kept inside the view; its centre
// before any stroke.
QPoint CTarloView::KeyboardMenuPoint() const
{
    if (m_lastStroke.empty())
        return rect().center();
    const CPoint end = m_lastStroke.back();
    return QPoint(std::clamp(end.x, 0, std::max(0, width() - 1)), std::clamp(end.y, 0, std::max(0, height() - 1)));
}

// The name's place, widened to the view: "down-right cross (12 exemples)" is longer than a name.
void CTarloView::ShowText(const QString& text)
{
    CDeviceContext dc = GetDC();
    // Across the view, short of its right edge by the name's own margin, in as many lines as the
    // text needs: a notice longer than the narrow window wraps instead of running off it.
    // The lines of a longer text shown before go too.
    const int right = std::max(kNameRect.right, width() - kNameRect.left);
    const int bottom = std::max(kNameRect.bottom, m_shownTextBottom);
    m_shownText = text;
    m_shownTextBottom =
        dc.DrawWrappedText(text.toUtf8().constData(), CRect{kNameRect.left, kNameRect.top, right, bottom});
    update();
}

// ---- painting -------------------------------------------------------------------------------

void CTarloView::EraseAll()
{
    m_image.fill(Qt::white);
    m_shownTextBottom = 0;
    m_shownText.clear();
}

// The image has the screen's resolution: at a ratio of 2 a logical pixel is 2 x 2 image pixels,
// copied to the 2 x 2 screen pixels it covers, so nothing is enlarged.
void CTarloView::paintEvent(QPaintEvent* event)
{
    if (!ImageFitsView())
        ResizeImage(); // the window went to a screen of another ratio: drawn afresh, as a resize
    const QRect target = event->rect();
    const qreal ratio = m_image.devicePixelRatio();
    QPainter painter(this);
    painter.drawImage(QRectF(target), m_image,
                      QRectF(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio));
    emit painted();
}

void CTarloView::resizeEvent(QResizeEvent*)
{
    ResizeImage(); // a resize erases the trail, the markers and the name
}

bool CTarloView::event(QEvent* event)
{
    // Moved to a screen of another pixel ratio: a new image at once, not at the next stroke.
    if (event->type() == QEvent::ScreenChangeInternal && !ImageFitsView()) {
        ResizeImage();
        update();
    }
    if (PenOrFinger(event))
        return true;
    return QWidget::event(event);
}

// A pen on a tablet and one finger on a touch screen draw strokes as the left button does; the
// events are taken here, so that Qt makes no mouse events of them. A second finger is ignored;
// a touch the system cancels (a gesture of its own) drops the stroke.
bool CTarloView::PenOrFinger(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        auto* tablet = static_cast<QTabletEvent*>(event);
        if (event->type() != QEvent::TabletMove && tablet->button() != Qt::LeftButton)
            return false; // a barrel button: Qt's mouse events (a right click opens the menu)
        const CPoint point = ToPoint(tablet->position());
        if (event->type() == QEvent::TabletPress && !m_capture.Drawing() && !m_bTraining)
            OnLButtonDown(point);
        else if (event->type() == QEvent::TabletMove)
            OnMouseMove(true, point);
        else if (event->type() == QEvent::TabletRelease && m_capture.Drawing())
            OnLButtonUp();
        tablet->accept();
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return false;
        if (event->type() == QEvent::TouchBegin)
            m_fingerId = touch->points().front().id(); // the finger that draws
        for (const QEventPoint& finger : touch->points()) {
            if (finger.id() != m_fingerId)
                continue;
            const CPoint point = ToPoint(finger.position());
            if (finger.state() == QEventPoint::State::Pressed && !m_capture.Drawing() && !m_bTraining)
                OnLButtonDown(point);
            else if (finger.state() == QEventPoint::State::Updated)
                OnMouseMove(true, point);
            else if (finger.state() == QEventPoint::State::Released && m_capture.Drawing()) {
                OnMouseMove(true, point);
                OnLButtonUp();
            }
        }
        touch->accept();
        return true;
    }
    case QEvent::TouchCancel:
        m_capture.End(); // the stroke so far is dropped
        m_capture.ClearPoints();
        event->accept();
        return true;
    default:
        return false;
    }
}

QSize CTarloView::LogicalSize() const { return size().expandedTo(QSize(1, 1)); }

QSize CTarloView::DeviceSize(qreal ratio) const
{
    const QSize logical = LogicalSize();
    return QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
                 static_cast<int>(std::ceil(logical.height() * ratio)));
}

bool CTarloView::ImageFitsView() const
{
    const qreal ratio = devicePixelRatioF();
    return m_image.devicePixelRatio() == ratio && m_image.size() == DeviceSize(ratio);
}

void CTarloView::ResizeImage()
{
    const qreal ratio = devicePixelRatioF();
    m_image = QImage(DeviceSize(ratio), QImage::Format_RGB32);
    m_image.setDevicePixelRatio(ratio);
    EraseAll();
}

} // namespace tarlo
