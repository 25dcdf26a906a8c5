#include "teach/GuidedTeaching.h"

#include "stroke/StrokeCapture.h"
#include "training/ExamplesFile.h"
#include "view/GesturePicture.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

namespace tarlo {

namespace {

// The large picture of the gesture to draw, and the place to draw it, in logical pixels.
constexpr int kPictureSide = 128;
constexpr int kCanvasSide = 260;

// A label of plain text that wraps, named for the tests.
QLabel* WrappedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A button that Return does not press unless it has the focus, named for the tests.
QPushButton* Button(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Where the walk's strokes are drawn, captured as the view captures its strokes (CStrokeCapture)
// and drawn as plain trails. One at a time: a finished stroke of two points or more is the
// example. Grouped (a gesture of several strokes), as the window groups them: a released stroke
// waits for the next, drawn with it, and the example is every stroke so far once the ending says
// so (CGuideEnding), at a far press (which begins the next one), at the 16th stroke, before a
// stroke that would take it past 1000 points, or when Finish is called.
class CGuideCanvas : public QWidget {
public:
    CGuideCanvas(std::function<void(const CStrokesView&)> finished, std::function<void()> changed,
                 const CGuideEnding& ending, QWidget* parent)
        : QWidget(parent), m_finished(std::move(finished)), m_changed(std::move(changed)), m_ending(ending)
    {
        setObjectName(QStringLiteral("canvas"));
        setFixedSize(kCanvasSide, kCanvasSide);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Finish(); });
    }

    void SetGrouped(bool grouped) { m_grouped = grouped; }
    // Whether strokes of an example wait for the next.
    bool InProgress() const { return !m_points.empty(); }

    // What is drawn is wiped out, an example in progress with it.
    void Clear()
    {
        m_capture.End();
        Drop();
        m_trails.clear();
        update();
    }

    // The strokes so far, if any, are the example now.
    void Finish()
    {
        m_timer.stop();
        if (!InProgress())
            return;
        const CPointArray points = std::move(m_points);
        const CStrokeBreaks breaks = std::move(m_breaks);
        Drop();
        if (points.size() >= 2)
            m_finished(CStrokesView{points, breaks});
        m_changed();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint position = event->position().toPoint();
        const CPoint point{position.x(), position.y()};
        if (InProgress()) {
            m_timer.stop();
            if (m_ending.farPress && m_ending.farPress(CStrokesView{m_points, m_breaks}, point)) {
                Finish(); // the press begins the next example, if the walk goes on
                if (!isEnabled() || !isVisible())
                    return;
            }
        }
        if (!InProgress())
            m_trails.clear(); // the last example goes as the next one begins
        m_capture.Begin(point);
        m_trails.emplace_back(1, position);
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint position = event->position().toPoint();
        if ((event->buttons() & Qt::LeftButton) != 0 && m_capture.Add(CPoint{position.x(), position.y()})) {
            m_trails.back().push_back(position);
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_capture.Drawing())
            return;
        const std::span<const CPoint> stroke = m_capture.End();
        if (!m_grouped) {
            if (stroke.size() >= 2) // a click is no stroke
                m_finished(CStrokesView{stroke, {}});
            return;
        }
        // A click adds a dot to an example in progress, and begins none.
        if (stroke.empty() || (stroke.size() < 2 && !InProgress()))
            return;
        if (InProgress() && m_points.size() + stroke.size() > kMaxExamplePoints) {
            const CPointArray next(stroke.begin(), stroke.end());
            Finish(); // a line of examples.txt holds at most 1000 points: this stroke begins the next
            if (!isEnabled() || !isVisible())
                return;
            Add(next);
            return;
        }
        Add(stroke);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Text), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const std::vector<QPoint>& trail : m_trails) {
            if (trail.size() > 1)
                painter.drawPolyline(trail.data(), static_cast<int>(trail.size()));
        }
    }

private:
    void Add(std::span<const CPoint> stroke)
    {
        if (InProgress())
            m_breaks.push_back(static_cast<std::uint32_t>(m_points.size()));
        m_points.insert(m_points.end(), stroke.begin(), stroke.end());
        const CStrokesView soFar{m_points, m_breaks};
        if (soFar.Count() >= kMaxGestureStrokes ||
            (m_points.size() >= 2 && m_ending.endsAtRelease && m_ending.endsAtRelease(soFar))) {
            Finish();
            return;
        }
        m_timer.start(static_cast<int>(std::clamp<std::int64_t>(m_ending.timeoutMs, 0, 600000)));
        m_changed();
    }
    void Drop()
    {
        m_timer.stop();
        m_points.clear();
        m_breaks.clear();
    }

    std::function<void(const CStrokesView&)> m_finished;
    std::function<void()> m_changed; // an example began or ended
    const CGuideEnding& m_ending;
    CStrokeCapture m_capture;
    bool m_grouped = false;
    CPointArray m_points; // the example in progress, while grouped
    CStrokeBreaks m_breaks;
    QTimer m_timer;
    std::vector<std::vector<QPoint>> m_trails; // what is drawn: every position, not only those kept
};

CGuidedTeaching::CGuidedTeaching(std::vector<CGuideGesture> gestures, int strokesEach, CFunctions functions,
                                 QWidget* parent)
    : QDialog(parent), m_gestures(std::move(gestures)), m_strokesEach(strokesEach), m_functions(std::move(functions))
{
    assert(!m_gestures.empty());
    assert(strokesEach >= kMinGuideStrokes && strokesEach <= kMaxGuideStrokes);
    setObjectName(QStringLiteral("CGuidedTeaching"));
    setWindowTitle(tr("Enseigner"));
    // Modal to the gallery behind it, whose counts follow each stroke.
    setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);

    m_pTitle = new QLabel(this);
    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pTitle->setTextFormat(Qt::PlainText);
    QFont big = m_pTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_pTitle->setFont(big);
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName(QStringLiteral("picture"));
    m_pPicture->setFixedSize(kPictureSide, kPictureSide);
    m_pPicture->setWordWrap(true);
    m_pPicture->setAlignment(Qt::AlignCenter);
    m_pProgress = WrappedLabel(this, "progress");
    m_pCanvas = new CGuideCanvas([this](const CStrokesView& gesture) { OnExample(gesture); }, [this] { ShowGesture(); },
                                 m_functions.ending, this);

    // The question about a stroke that looks like another gesture, in place of the buttons.
    m_pQuestion = new QFrame(this);
    m_pQuestion->setObjectName(QStringLiteral("question"));
    m_pQuestionText = WrappedLabel(m_pQuestion, "questionText");
    QPushButton* keep = Button(m_pQuestion, tr("&Garder"), "keep");
    QPushButton* again = Button(m_pQuestion, tr("Re&dessiner"), "drawAgain");
    connect(keep, &QPushButton::clicked, this, &CGuidedTeaching::Keep);
    connect(again, &QPushButton::clicked, this, &CGuidedTeaching::DrawAgain);
    auto* answers = new QHBoxLayout;
    answers->addWidget(keep);
    answers->addWidget(again);
    auto* questionLayout = new QVBoxLayout(m_pQuestion);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->addWidget(m_pQuestionText);
    questionLayout->addLayout(answers);
    m_pQuestion->hide();

    m_pRedo = Button(this, tr("&Refaire"), "redo");
    m_pRedo->setToolTip(tr("Reprend le dernier trait, pour le dessiner à nouveau"));
    m_pSkip = Button(this, tr("&Passer"), "skip");
    m_pSkip->setToolTip(tr("Passe au geste suivant"));
    QPushButton* finish = Button(this, tr("&Terminer"), "finish");
    m_pEnd = Button(this, tr("&Valider le geste"), "endGesture");
    m_pEnd->setToolTip(tr("Les traits dessinés sont l'exemple (Entrée)"));
    connect(m_pEnd, &QPushButton::clicked, this, &CGuidedTeaching::EndGesture);
    connect(m_pRedo, &QPushButton::clicked, this, &CGuidedTeaching::Redo);
    connect(m_pSkip, &QPushButton::clicked, this, &CGuidedTeaching::Skip);
    connect(finish, &QPushButton::clicked, this, &QDialog::reject);

    auto* walk = new QWidget(this);
    auto* side = new QVBoxLayout;
    side->addWidget(m_pTitle);
    side->addWidget(m_pPicture);
    side->addWidget(m_pProgress);
    side->addWidget(m_pQuestion);
    side->addWidget(m_pEnd, 0, Qt::AlignLeft);
    side->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pRedo);
    buttons->addWidget(m_pSkip);
    buttons->addWidget(finish);
    side->addLayout(buttons);
    auto* walkLayout = new QHBoxLayout(walk);
    walkLayout->setContentsMargins(0, 0, 0, 0);
    walkLayout->addLayout(side);
    walkLayout->addWidget(m_pCanvas);

    // The end: the offer to train and save, then the notice while the window trains.
    auto* offer = new QWidget(this);
    offer->setObjectName(QStringLiteral("offer"));
    m_pOffer = WrappedLabel(offer, "offerText");
    QPushButton* train = Button(offer, tr("&Apprendre et sauvegarder"), "trainAndSave");
    QPushButton* later = Button(offer, tr("&Plus tard"), "later");
    train->setDefault(true);
    connect(train, &QPushButton::clicked, this, [this] {
        m_trainAndSave = true;
        m_pPages->setCurrentIndex(2);
        repaint(); // the window trains at once, in this event
        emit trainAndSaveRequested();
        QDialog::done(m_result);
    });
    connect(later, &QPushButton::clicked, this, [this] { QDialog::done(m_result); });
    auto* offerButtons = new QHBoxLayout;
    offerButtons->addStretch();
    offerButtons->addWidget(train);
    offerButtons->addWidget(later);
    auto* offerLayout = new QVBoxLayout(offer);
    offerLayout->addStretch();
    offerLayout->addWidget(m_pOffer);
    offerLayout->addStretch();
    offerLayout->addLayout(offerButtons);
    auto* training = new QLabel(tr("Apprentissage du réseau avec les exemples, puis sauvegarde…"), this);
    training->setObjectName(QStringLiteral("training"));
    training->setAlignment(Qt::AlignCenter);
    training->setWordWrap(true);

    m_pPages = new QStackedWidget(this);
    m_pPages->setObjectName(QStringLiteral("pages"));
    m_pPages->addWidget(walk);
    m_pPages->addWidget(offer);
    m_pPages->addWidget(training);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPages);
    ShowGesture();
}

void CGuidedTeaching::ShowGesture()
{
    const CGuideGesture& gesture = m_gestures[m_current];
    m_pTitle->setText(QString::fromStdString(gesture.name));
    // A new gesture nobody has taught yet has no picture until its first stroke here.
    if (gesture.path.empty())
        m_pPicture->setText(tr("Pas encore d'exemple : dessinez-le comme vous voulez le faire."));
    else
        m_pPicture->setPixmap(
            GesturePixmap(gesture.path, kPictureSide, devicePixelRatioF(), palette().color(QPalette::Text)));
    const bool several = gesture.severalStrokes;
    m_pCanvas->SetGrouped(several);
    if (several) {
        const QString seconds = locale().toString(static_cast<double>(m_functions.ending.timeoutMs) / 1000.0, 'g', 3);
        m_pProgress->setText(tr("Geste %1 sur %2 : dessinez tous ses traits à droite, exemple %3 sur %4. Il est pris "
                                "dès qu'il est complet, %5 s après le dernier trait, ou avec « Valider le geste » "
                                "(Entrée).")
                                 .arg(m_current + 1)
                                 .arg(m_gestures.size())
                                 .arg(m_done + 1)
                                 .arg(m_strokesEach)
                                 .arg(seconds));
    } else {
        m_pProgress->setText(tr("Geste %1 sur %2 : dessinez-le à droite, trait %3 sur %4.")
                                 .arg(m_current + 1)
                                 .arg(m_gestures.size())
                                 .arg(m_done + 1)
                                 .arg(m_strokesEach));
    }
    const bool asking = !m_questioned.empty();
    const bool drawing = m_pCanvas->InProgress();
    m_pQuestion->setVisible(asking);
    m_pCanvas->setEnabled(!asking);
    m_pEnd->setVisible(several);
    m_pEnd->setEnabled(!asking && drawing);
    m_pRedo->setEnabled(!asking && (drawing || (!m_history.empty() && m_functions.undo)));
    m_pRedo->setToolTip(several ? tr("Reprend les traits de l'exemple en cours, ou le dernier exemple et tous ses "
                                     "traits, pour le dessiner à nouveau")
                                : tr("Reprend le dernier trait, pour le dessiner à nouveau"));
    m_pSkip->setEnabled(!asking);
}

void CGuidedTeaching::OnExample(const CStrokesView& gesture)
{
    const std::string& name = m_gestures[m_current].name;
    const std::string other = m_functions.check ? m_functions.check(name, gesture) : std::string();
    if (other.empty()) {
        TeachExample(gesture);
        return;
    }
    m_questioned.assign(gesture.points.begin(), gesture.points.end());
    m_questionedBreaks.assign(gesture.breaks.begin(), gesture.breaks.end());
    const QString text = m_gestures[m_current].severalStrokes
                             ? tr("Ce geste ressemble à « %1 » : le garder pour « %2 » ?")
                             : tr("Ce trait ressemble à « %1 » : le garder pour « %2 » ?");
    m_pQuestionText->setText(text.arg(QString::fromStdString(other), QString::fromStdString(name)));
    ShowGesture();
}

void CGuidedTeaching::Keep()
{
    const CPointArray points = std::move(m_questioned);
    const CStrokeBreaks breaks = std::move(m_questionedBreaks);
    m_questioned.clear();
    m_questionedBreaks.clear();
    TeachExample(CStrokesView{points, breaks});
}

void CGuidedTeaching::DrawAgain()
{
    m_questioned.clear();
    m_questionedBreaks.clear();
    m_pCanvas->Clear();
    ShowGesture();
}

void CGuidedTeaching::EndGesture()
{
    if (m_questioned.empty())
        m_pCanvas->Finish();
}

void CGuidedTeaching::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_pPages->currentIndex() == 0 && m_pEnd->isVisible()) {
        EndGesture(); // on the walk, Return presses no other button
        return;
    }
    QDialog::keyPressEvent(event);
}

void CGuidedTeaching::TeachExample(const CStrokesView& example)
{
    CGuideGesture& gesture = m_gestures[m_current];
    if (!m_functions.teach(gesture.name, example)) {
        reject();
        return;
    }
    if (gesture.path.empty())
        gesture.path = GesturePath(example);
    m_history.push_back(CPlace{m_current, m_done});
    ++m_taught;
    emit examplesChanged();
    if (++m_done < m_strokesEach) {
        ShowGesture();
        return;
    }
    NextGesture();
}

void CGuidedTeaching::NextGesture()
{
    m_done = 0;
    if (++m_current < m_gestures.size()) {
        ShowGesture();
        return;
    }
    m_current = m_gestures.size() - 1; // shown again should the last stroke be taken back
    accept();
}

void CGuidedTeaching::Skip()
{
    m_questioned.clear();
    m_pCanvas->Clear();
    NextGesture();
}

void CGuidedTeaching::Redo()
{
    if (m_pCanvas->InProgress()) { // nothing of it was taught yet
        m_pCanvas->Clear();
        ShowGesture();
        return;
    }
    if (m_history.empty() || !m_functions.undo)
        return;
    if (!m_functions.undo()) {
        reject();
        return;
    }
    const CPlace place = m_history.back();
    m_history.pop_back();
    --m_taught;
    m_current = place.gesture;
    m_done = place.stroke;
    m_pCanvas->Clear();
    emit examplesChanged();
    ShowGesture();
}

void CGuidedTeaching::done(int result)
{
    m_pCanvas->Clear(); // an example in progress is none: its timer must not teach it now
    if (m_taught == 0 || m_offered) {
        QDialog::done(m_offered ? m_result : result);
        return;
    }
    // The walk is over: the offer takes the dialog's place, and its answer closes it.
    m_offered = true;
    m_result = result;
    // French counts 1 in the singular; a translation has its own forms for %n.
    const int n = static_cast<int>(m_taught);
    const QString taught = n < 2 ? tr("%n exemple enseigné.", nullptr, n) : tr("%n exemples enseignés.", nullptr, n);
    m_pOffer->setText(taught + QLatin1Char(' ') + tr("Apprendre du réseau avec eux et le sauvegarder maintenant ?"));
    m_pPages->setCurrentIndex(1);
    if (QWidget* train = findChild<QWidget*>(QStringLiteral("trainAndSave")))
        train->setFocus();
}

} // namespace tarlo
