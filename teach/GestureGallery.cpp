/*
 * Shows the gesture set as a scrolling list in a modal dialog and turns clicks into changes of two
 * files in the working directory. A click on a change writes to a file first; Reload then reads
 * both files into m_set and m_examples, and Rebuild makes the rows anew from them, so the widgets
 * hold no state that must be kept in step. The ticks are the exception: they live in m_ticked by
 * name and outlast the rows. Teach hands the ticked gestures to a CGuidedTeaching dialog and
 * reloads whenever that dialog reports that the examples changed.
 */
#include "teach/GestureGallery.h"

#include "fileio/FileReplace.h"
#include "gesture/GestureTables.h"
#include "training/GestureSetFile.h"
#include "view/FailureText.h"
#include "view/GesturePicture.h"
#include "view/TarloView.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarlo {

namespace {

// Picture sides in logical pixels: a gesture's, and each of its examples'; examples per line.
constexpr int kGestureSide = 48;
// Also the icon side of the buttons that put a built-in back.
constexpr int kExampleSide = 28;
constexpr int kExamplesPerLine = 10;
// Built-ins out of the set, per line of their buttons.
constexpr int kLeftOutPerLine = 4;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

} // namespace

// Builds the fixed parts once; the rows come from Reload. Reload needs m_pRows and m_pList, and
// updates the teach button, so it runs after all of them are made.
CGestureGallery::CGestureGallery(CGuidedTeaching::CFunctions functions, QWidget* parent)
    : QDialog(parent), m_functions(std::move(functions))
{
    setObjectName(QStringLiteral("CGestureGallery"));
    setWindowTitle(tr("Gestes"));
    setModal(true);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    // The list widget follows the width of the scroll area, and scrolls only where its minimum
    // size does not fit.
    scroll->setWidgetResizable(true);
    m_pList = new QWidget(scroll);
    m_pRows = new QVBoxLayout(m_pList);
    scroll->setWidget(m_pList);

    auto* strokesLabel = new QLabel(tr("&Traits par geste :"), this);
    m_pStrokes = new QSpinBox(this);
    m_pStrokes->setObjectName(QStringLiteral("strokes"));
    m_pStrokes->setRange(kMinGuideStrokes, kMaxGuideStrokes);
    m_pStrokes->setValue(kDefaultGuideStrokes);
    // The label's & shortcut moves the focus to the spin box through this link.
    strokesLabel->setBuddy(m_pStrokes);
    m_pTeach = new QPushButton(tr("&Enseigner…"), this);
    m_pTeach->setObjectName(QStringLiteral("teach"));
    m_pTeach->setToolTip(tr("Enseigne les gestes cochés, un à un"));
    connect(m_pTeach, &QPushButton::clicked, this, &CGestureGallery::Teach);
    m_pTeachHint = new QLabel(tr("Cochez les gestes à enseigner."), this);
    m_pTeachHint->setObjectName(QStringLiteral("teachHint"));
    auto* close = new QPushButton(tr("&Fermer"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(strokesLabel);
    bottom->addWidget(m_pStrokes);
    bottom->addWidget(m_pTeach);
    bottom->addWidget(m_pTeachHint);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(bottom);
    resize(640, 520);
    Reload();
    // Reload returns before its own update when a file cannot be read; without this call the
    // button would then open enabled, with nothing ticked.
    UpdateTeach();
}

// Tests the ticks against the set rather than for emptiness, because m_ticked may hold names that
// have left it. Tick a built-in and take it out: its name stays in m_ticked but IndexOf is
// negative, so the button goes grey; put back, its row comes up ticked again.
void CGestureGallery::UpdateTeach()
{
    // Every gesture of the set, without a tick, would be 29 gestures of 3 strokes each.
    const bool ticked = std::any_of(m_ticked.begin(), m_ticked.end(),
                                    [this](const std::string& name) { return m_set.IndexOf(name) >= 0; });
    m_pTeach->setEnabled(ticked);
    m_pTeachHint->setVisible(!ticked);
}

// Blocks until the user closes the message, so what follows a Warn runs only after that.
void CGestureGallery::Warn(const QString& text) { QMessageBox::warning(this, QStringLiteral("Tarlo"), text); }

// Reads both files into locals and replaces the members only when both were read. The two belong
// together: an example's gestureClass is an index into the set it was read with, so new examples
// beside an old set could show up under the wrong gesture.
void CGestureGallery::Reload()
{
    // A file that does not read keeps the list as it was: nothing is changed on a guess.
    CGestureSet set;
    CGestureSetFailure setFailure;
    if (!ReadGestureSetFile(kGestureSetFileName, set, nullptr, nullptr, &setFailure)) {
        Warn(tr("Impossible de lire la liste de gestes %1 : %2")
                 .arg(WorkingDirectoryFile(kGestureSetFileName), GestureSetFailureReason(setFailure, false)));
        return;
    }
    std::vector<CExample> examples;
    CExamplesFailure examplesFailure;
    if (!ReadExamplesFile(kExamplesFileName, set, examples, nullptr, &examplesFailure)) {
        Warn(tr("Impossible de lire les exemples de %1 : %2")
                 .arg(WorkingDirectoryFile(kExamplesFileName), ExamplesFailureReason(examplesFailure, false)));
        return;
    }
    m_set = std::move(set);
    m_examples = std::move(examples);
    Rebuild();
    if (m_pTeach != nullptr)
        UpdateTeach();
}

// Empties the layout and fills it again: one row per gesture in set order, then the left-out
// built-ins, then a stretch that keeps everything at the top when there is height to spare.
void CGestureGallery::Rebuild()
{
    // The rows go once the event at hand is done with them: a change comes from a button of a
    // row, still inside its own event handling. Out of the list at once, so none is found again.
    while (QLayoutItem* item = m_pRows->takeAt(0)) {
        // The closing stretch is an item without a widget, so it skips this part.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        // takeAt gives the item to the caller, and deleting it does not delete the widget it held;
        // hence the two separate deletions.
        delete item;
    }
    for (std::size_t i = 0; i < m_set.Count(); ++i)
        m_pRows->addWidget(GestureRow(i));
    // The built-ins out of the set, as buttons that put them back.
    QWidget* leftOut = nullptr;
    QGridLayout* grid = nullptr;
    int placed = 0;
    for (int c = 0; c < kClassCount; ++c) {
        if (m_set.IndexOf(GestureNames[c]) >= 0)
            continue;
        // The heading and its grid are made at the first built-in found missing, so a set that has
        // them all shows neither.
        if (leftOut == nullptr) {
            leftOut = new QWidget(m_pList);
            auto* column = new QVBoxLayout(leftOut);
            column->setContentsMargins(0, 8, 0, 0);
            column->addWidget(new QLabel(tr("Gestes intégrés hors du jeu (cliquer pour en remettre un) :"), leftOut));
            grid = new QGridLayout;
            column->addLayout(grid);
        }
        grid->addWidget(LeftOutButton(c), placed / kLeftOutPerLine, placed % kLeftOutPerLine, Qt::AlignLeft);
        ++placed;
    }
    if (leftOut != nullptr)
        m_pRows->addWidget(leftOut);
    m_pRows->addStretch();
}

// Builds the row for one index of m_set. The handlers capture the name, not the index, since an
// index may mean another gesture after the next reading. They hold copies, which live as long as
// the button; the deferred deletion in Rebuild keeps such a copy alive while its own handler is
// still running.
QWidget* CGestureGallery::GestureRow(std::size_t index)
{
    const std::string& name = m_set.Name(index);
    auto* row = new QFrame(m_pList);
    row->setObjectName(QStringLiteral("gesture:") + Text(name));
    row->setFrameShape(QFrame::StyledPanel);
    const QColor ink = palette().color(QPalette::WindowText);

    auto* tick = new QCheckBox(row);
    tick->setObjectName(QStringLiteral("tick"));
    tick->setToolTip(tr("À enseigner"));
    // Set before the connection below, so that rebuilding a row does not run the handler and
    // reorder m_ticked.
    tick->setChecked(std::find(m_ticked.begin(), m_ticked.end(), name) != m_ticked.end());
    connect(tick, &QCheckBox::toggled, this, [this, name](bool ticked) {
        // Erasing first in both cases keeps a name in the list at most once.
        std::erase(m_ticked, name);
        if (ticked)
            m_ticked.push_back(name);
        UpdateTeach();
    });

    auto* picture = new QLabel(row);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(kGestureSide, kGestureSide);
    picture->setPixmap(GesturePixmap(PicturePathOf(m_set, index, m_examples), kGestureSide, devicePixelRatioF(), ink));

    // These pointers go into m_examples and serve only within this call; the next Reload replaces
    // that vector.
    std::vector<const CExample*> taught;
    for (const CExample& example : m_examples) {
        if (example.gestureClass == static_cast<int>(index))
            taught.push_back(&example);
    }
    auto* title = new QLabel(Text(name), row);
    title->setObjectName(QStringLiteral("name"));
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // French counts 0 and 1 in the singular; a translation has its own forms for %n.
    const int n = static_cast<int>(taught.size()); // at most the examples file's bound
    auto* count = new QLabel(n < 2 ? tr("%n exemple", nullptr, n) : tr("%n exemples", nullptr, n), row);
    count->setObjectName(QStringLiteral("count"));
    if (!m_set.IsBuiltIn(index))
        count->setToolTip(tr("Geste nouveau : il n'apprend que de ses exemples"));

    auto* strip = new QWidget(row);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (std::size_t k = 0; k < taught.size(); ++k) {
        // A copy, because the menu action below captures it and may run long after this function
        // has returned.
        const CExample example = *taught[k];
        auto* button = new QToolButton(strip);
        button->setObjectName(QStringLiteral("example"));
        button->setProperty("line", static_cast<qlonglong>(example.line));
        button->setIcon(GestureIcon(GesturePath(example.Strokes()), ink));
        button->setIconSize(QSize(kExampleSide, kExampleSide));
        button->setAutoRaise(true);
        button->setToolTip(
            tr("Exemple de la ligne %1 de %2").arg(example.line).arg(QString::fromUtf8(kExamplesFileName)));
        // A click opens the menu at once, so removing an example takes a second, deliberate
        // choice.
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        connect(menu->addAction(tr("&Retirer cet exemple")), &QAction::triggered, this,
                [this, example] { RemoveExample(example); });
        button->setMenu(menu);
        grid->addWidget(button, static_cast<int>(k) / kExamplesPerLine, static_cast<int>(k) % kExamplesPerLine);
    }

    QPushButton* change = nullptr;
    // A built-in out of the set gets a button from Rebuild that puts it back. A new gesture has no
    // such way back, so its button leads to a question first.
    if (m_set.IsBuiltIn(index)) {
        change = new QPushButton(tr("Retirer du jeu"), row);
        change->setObjectName(QStringLiteral("takeOut"));
        change->setToolTip(tr("Le geste n'est plus nommé ; ses exemples restent, pour quand il reviendra"));
        connect(change, &QPushButton::clicked, this, [this, name] { TakeOut(name); });
    } else {
        change = new QPushButton(tr("Supprimer…"), row);
        change->setObjectName(QStringLiteral("remove"));
        connect(change, &QPushButton::clicked, this, [this, name] { RemoveGesture(name); });
    }
    // Push buttons in a QDialog are auto-default, so Return could otherwise press a row's removal
    // button.
    change->setAutoDefault(false);

    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(title);
    words->addWidget(count);
    words->addStretch();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(tick, 0, Qt::AlignTop);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(words);
    layout->addWidget(strip, 1);
    layout->addWidget(change, 0, Qt::AlignTop);
    return row;
}

// gestureClass is an index into GestureNames, 0 to kClassCount - 1, and not a position in m_set,
// which this gesture is not in.
QWidget* CGestureGallery::LeftOutButton(int gestureClass)
{
    const std::string name = GestureNames[gestureClass];
    auto* button = new QToolButton(m_pList);
    button->setObjectName(QStringLiteral("leftOut:") + Text(name));
    button->setText(Text(name));
    button->setIcon(GestureIcon(BuiltInPath(gestureClass), palette().color(QPalette::WindowText)));
    button->setIconSize(QSize(kExampleSide, kExampleSide));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(tr("Remettre « %1 » dans le jeu").arg(Text(name)));
    connect(button, &QToolButton::clicked, this, [this, name] { PutBack(name); });
    return button;
}

// The line number dates from the last reading, so the files are read again whether or not the
// removal succeeded. The set is untouched, hence no gestureSetChanged.
void CGestureGallery::RemoveExample(const CExample& example)
{
    CExamplesFailure failure;
    if (!RemoveExampleLine(kExamplesFileName, example.line, example.name, nullptr, nullptr, &failure))
        Warn(tr("Impossible de retirer l'exemple de %1 : %2")
                 .arg(WorkingDirectoryFile(kExamplesFileName), ExamplesFailureReason(failure, true)));
    Reload();
}

void CGestureGallery::RemoveGesture(const std::string& name)
{
    // This count, from the last reading, only words the question; the removal itself goes by name.
    const auto count = static_cast<int>(std::count_if(m_examples.begin(), m_examples.end(),
                                                      [&](const CExample& example) { return example.name == name; }));
    const QString question = count == 0 ? tr("Supprimer le geste « %1 » ?").arg(Text(name))
                             : count == 1
                                 ? tr("Supprimer le geste « %1 » et son exemple ?").arg(Text(name))
                                 : tr("Supprimer le geste « %1 » et ses %n exemples ?", nullptr, count).arg(Text(name));
    QMessageBox box(QMessageBox::Question, tr("Supprimer un geste"), question, QMessageBox::NoButton, this);
    QPushButton* remove = box.addButton(tr("&Supprimer"), QMessageBox::DestructiveRole);
    box.setDefaultButton(box.addButton(tr("Annuler"), QMessageBox::RejectRole));
    box.exec();
    // Escape or closing the box counts as Annuler, which is also the default button, so only an
    // explicit click or key on Supprimer goes on.
    if (box.clickedButton() != remove)
        return;
    // Its examples go first: examples naming a gesture outside the set would make the examples
    // file unreadable, a gesture left without examples only stops the next training, saying so.
    // And the set file is checked first, so that a refusal there leaves both files as they were.
    CGestureSetFailure setFailure;
    if (!CanReplaceFile(kGestureSetFileName, nullptr, &setFailure.file)) {
        // The check fills in only the file part of the failure; the kind is set here so that the
        // message is worded as a file failure.
        setFailure.kind = CGestureSetFailure::EKind::File;
        WarnSetFailure(setFailure);
        return;
    }
    CExamplesFailure examplesFailure;
    if (!RemoveExamplesOf(kExamplesFileName, name, nullptr, nullptr, &examplesFailure)) {
        Warn(tr("Impossible de retirer les exemples de %1 : %2")
                 .arg(WorkingDirectoryFile(kExamplesFileName), ExamplesFailureReason(examplesFailure, true)));
        Reload();
        return;
    }
    // If this last step fails, the examples are already gone: the gesture stays in the set with
    // none, and the new reading shows it so.
    AfterSetChange(RemoveGestureFromFile(kGestureSetFileName, name, nullptr, nullptr, &setFailure), setFailure);
}

void CGestureGallery::TakeOut(const std::string& name)
{
    CGestureSetFailure failure;
    // The failure is passed by reference and the call that fills it is an argument, so it is
    // complete before AfterSetChange looks at it.
    AfterSetChange(RemoveGestureFromFile(kGestureSetFileName, name, nullptr, nullptr, &failure), failure);
}

void CGestureGallery::PutBack(const std::string& name)
{
    CGestureSetFailure failure;
    AfterSetChange(AddGestureToFile(kGestureSetFileName, name, nullptr, nullptr, &failure), failure);
}

void CGestureGallery::WarnSetFailure(const CGestureSetFailure& failure)
{
    Warn(tr("Impossible de changer la liste de gestes %1 : %2")
             .arg(WorkingDirectoryFile(kGestureSetFileName), GestureSetFailureReason(failure, true)));
}

// The signal goes out before the new reading: a slot that runs directly still gets the old set
// from Set() and must read the file to see the change.
void CGestureGallery::AfterSetChange(bool changed, const CGestureSetFailure& failure)
{
    if (changed)
        emit gestureSetChanged();
    else
        WarnSetFailure(failure);
    Reload();
}

// One example with a break is enough. Breaks hold the point index where each later stroke starts:
// strokes of 5 and 7 points give the single break 5, one stroke gives none. A gesture without
// examples therefore counts as drawn in one stroke.
bool CGestureGallery::SeveralStrokes(std::size_t index) const
{
    return std::any_of(m_examples.begin(), m_examples.end(), [index](const CExample& example) {
        return example.gestureClass == static_cast<int>(index) && !example.breaks.empty();
    });
}

// Walks the set rather than m_ticked, so the gestures are taught in set order whatever the order
// of the ticks, and ticked names that left the set drop out.
void CGestureGallery::Teach()
{
    std::vector<CGuideGesture> gestures;
    for (std::size_t i = 0; i < m_set.Count(); ++i) {
        if (std::find(m_ticked.begin(), m_ticked.end(), m_set.Name(i)) != m_ticked.end())
            gestures.push_back(CGuideGesture{m_set.Name(i), PicturePathOf(m_set, i, m_examples), SeveralStrokes(i)});
    }
    // CGuidedTeaching asserts that it gets at least one gesture.
    if (gestures.empty())
        return;
    CGuidedTeaching guide(std::move(gestures), m_pStrokes->value(), m_functions, this);
    // Sent after an example is taught and after one is taken back, so the counts behind the guide
    // change while it is still open.
    connect(&guide, &CGuidedTeaching::examplesChanged, this, &CGestureGallery::Reload);
    connect(&guide, &CGuidedTeaching::trainAndSaveRequested, this, &CGestureGallery::trainAndSaveRequested);
    guide.exec();
    Reload();
}

bool CGestureGallery::event(QEvent* event)
{
    // Moved to a screen of another pixel ratio: the pictures are drawn again at its resolution.
    if (event->type() == QEvent::ScreenChangeInternal)
        Rebuild();
    // The base class still handles the event; the rebuild only comes before it.
    return QDialog::event(event);
}

} // namespace tarlo
