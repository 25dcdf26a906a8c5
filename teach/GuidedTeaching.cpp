#include "teach/GuidedTeaching.h"

#include "stroke/StrokeCapture.h"
#include "view/GesturePicture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cassert>
#include <functional>
#include <utility>

namespace tarlo {

namespace {

// The large picture of the gesture to draw, and the place to draw it, in logical pixels.
constexpr int kPictureSide = 128;
constexpr int kCanvasSide = 260;

} // namespace

// Where the walk's strokes are drawn: one left-button stroke at a time, captured as the view
// captures its strokes (CStrokeCapture) and drawn as a plain trail. A finished stroke of two points or more goes to the
// handler.
class CGuideCanvas : public QWidget {
public:
    CGuideCanvas(std::function<void(const std::vector<CPoint>&)> finished, QWidget* parent)
        : QWidget(parent), m_finished(std::move(finished))
    {
        setObjectName(QStringLiteral("canvas"));
        setFixedSize(kCanvasSide, kCanvasSide);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint position = event->position().toPoint();
        m_capture.Begin(CPoint{position.x(), position.y()});
        m_trail.assign(1, position);
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint position = event->position().toPoint();
        if ((event->buttons() & Qt::LeftButton) != 0 && m_capture.Add(CPoint{position.x(), position.y()})) {
            m_trail.push_back(position);
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_capture.Drawing())
            return;
        const std::span<const CPoint> stroke = m_capture.End();
        if (stroke.size() >= 2) // a click is no stroke
            m_finished(std::vector<CPoint>(stroke.begin(), stroke.end()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Text), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (m_trail.size() > 1)
            painter.drawPolyline(m_trail.data(), static_cast<int>(m_trail.size()));
    }

private:
    std::function<void(const std::vector<CPoint>&)> m_finished;
    CStrokeCapture m_capture;
    std::vector<QPoint> m_trail; // what is drawn: every position, not only those kept
};

CGuidedTeaching::CGuidedTeaching(std::vector<CGuideGesture> gestures, int strokesEach, TeachFunction teach,
                                 QWidget* parent)
    : QDialog(parent), m_gestures(std::move(gestures)), m_strokesEach(strokesEach), m_teach(std::move(teach))
{
    assert(!m_gestures.empty());
    assert(strokesEach >= kMinGuideStrokes && strokesEach <= kMaxGuideStrokes);
    setObjectName(QStringLiteral("CGuidedTeaching"));
    setWindowTitle(tr("Enseigner"));
    setModal(true);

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
    m_pProgress = new QLabel(this);
    m_pProgress->setObjectName(QStringLiteral("progress"));
    m_pProgress->setTextFormat(Qt::PlainText);
    m_pProgress->setWordWrap(true);
    m_pCanvas = new CGuideCanvas([this](const std::vector<CPoint>& points) { TeachStroke(points); }, this);

    auto* finish = new QPushButton(tr("&Terminer"), this);
    finish->setObjectName(QStringLiteral("finish"));
    finish->setAutoDefault(false);
    connect(finish, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(m_pTitle);
    side->addWidget(m_pPicture);
    side->addWidget(m_pProgress);
    side->addStretch();
    side->addWidget(finish);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(m_pCanvas);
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
    m_pProgress->setText(tr("Geste %1 sur %2 : dessinez-le à droite, trait %3 sur %4.")
                             .arg(m_current + 1)
                             .arg(m_gestures.size())
                             .arg(m_done + 1)
                             .arg(m_strokesEach));
}

void CGuidedTeaching::TeachStroke(std::span<const CPoint> points)
{
    CGuideGesture& gesture = m_gestures[m_current];
    if (!m_teach(gesture.name, points)) {
        reject();
        return;
    }
    if (gesture.path.empty())
        gesture.path = StrokePath(points);
    ++m_taught;
    if (++m_done < m_strokesEach) {
        ShowGesture();
        return;
    }
    m_done = 0;
    if (++m_current < m_gestures.size()) {
        ShowGesture();
        return;
    }
    accept();
}

void CGuidedTeaching::done(int result)
{
    if (m_taught > 0 && !m_offered) {
        m_offered = true; // done() is reached once per walk, but a box may close the dialog again
        // French counts 1 in the singular; a translation has its own forms for %n.
        const int n = static_cast<int>(m_taught);
        const QString taught =
            n < 2 ? tr("%n exemple enseigné.", nullptr, n) : tr("%n exemples enseignés.", nullptr, n);
        QMessageBox box(QMessageBox::Question, tr("Enseigner"),
                        taught + QLatin1Char(' ') + tr("Apprendre du réseau avec eux et le sauvegarder maintenant ?"),
                        QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(tr("&Apprendre et sauvegarder"), QMessageBox::YesRole);
        box.addButton(tr("&Plus tard"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        m_trainAndSave = box.clickedButton() == yes;
    }
    QDialog::done(result);
}

} // namespace tarlo
