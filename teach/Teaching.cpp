#include "teach/Teaching.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "teach/NewGestureDlg.h"
#include "training/ExamplesFile.h"
#include "training/GestureSetFile.h"
#include "training/StrokeRecognition.h"
#include "view/FailureText.h"
#include "view/GesturePicture.h"
#include "view/TarloView.h"

#include <QApplication>
#include <QMessageBox>

#include <cmath>

namespace tarlo {

namespace {

// The ids of the menu's entries: a gesture name's is its place in the set (0 and up), the
// others are negative.
constexpr int kForgetItem = -1;
constexpr int kNewGestureItem = -2;
// The network's guesses the menu starts with.
constexpr std::size_t kGuesses = 5;

} // namespace

CTeaching::CTeaching(CTarloView* view) : QObject(view), m_pView(view)
{
    connect(view, &CTarloView::teachingMenuRequested, this, &CTeaching::OpenMenu);
}

std::vector<CTeachingMenuItem> CTeaching::MenuItems() const
{
    const bool haveStroke = !m_pView->LastStroke().empty();
    const CGestureSet& set = m_pView->FileSet();
    const int last = m_pView->LastStrokeClass(); // an output of the view's network
    const int checked = last >= 0 ? set.IndexOf(m_pView->NetworkSet().Name(static_cast<std::size_t>(last))) : -1;
    // The examples give the new gestures their pictures (their first taught stroke) and tell
    // whether there is one to forget; reading them is cheap at this size. A file that does not
    // read leaves "Oublier" on: choosing it says what is wrong.
    std::vector<CExample> examples;
    const bool examplesRead = ReadExamplesFile(kExamplesFileName, set, examples);
    const QColor ink = QApplication::palette("QMenu").color(QPalette::WindowText);
    const auto nameItem = [&](std::size_t g) {
        CTeachingMenuItem name;
        name.text = QString::fromStdString(set.Name(g)); // a name holds no '&'
        name.icon = GestureIcon(PicturePathOf(set, g, examples), ink);
        name.id = static_cast<int>(g);
        name.enabled = haveStroke;
        name.checkable = true;
        name.checked = static_cast<int>(g) == checked;
        return name;
    };
    std::vector<CTeachingMenuItem> items;
    // The network's best guesses for the stroke, with their confidence (after a tab, in the
    // shortcuts' column), the most confident first, as it names them now.
    CStrokeRecogniser recogniser;
    std::vector<CTeachingMenuItem> guesses;
    for (const CStrokeRecogniser::CGuess& guess :
         recogniser.Guesses(m_pView->Network(), m_pView->LastGesture(), kGuesses)) {
        const int g = set.IndexOf(m_pView->NetworkSet().Name(static_cast<std::size_t>(guess.output)));
        if (g < 0)
            continue; // a gesture gestures.txt no longer has
        CTeachingMenuItem item = nameItem(static_cast<std::size_t>(g));
        item.text += QLatin1Char('\t') + tr("%1 %").arg(std::lround(100.0 * guess.confidence));
        guesses.push_back(item);
    }
    if (!guesses.empty()) {
        CTeachingMenuItem heading;
        heading.text = m_pView->LastGesture().Count() > 1 ? tr("Ce geste était :") : tr("Ce trait était :");
        heading.heading = true;
        items.push_back(heading);
        items.insert(items.end(), guesses.begin(), guesses.end());
    }
    // The whole set, in its order, so that each name keeps its place whatever the guesses.
    CTeachingMenuItem others;
    others.text = tr("&Autres gestes");
    for (std::size_t g = 0; g < set.Count(); ++g)
        others.submenu.push_back(nameItem(g));
    items.push_back(others);
    items.emplace_back(); // a separator
    CTeachingMenuItem newGesture;
    newGesture.text = tr("&Nouveau geste…");
    newGesture.id = kNewGestureItem;
    newGesture.enabled = haveStroke;
    items.push_back(newGesture);
    CTeachingMenuItem forget;
    forget.text = tr("&Oublier le dernier exemple");
    forget.id = kForgetItem;
    forget.enabled = !examplesRead || !examples.empty();
    items.push_back(forget);
    return items;
}

void CTeaching::OpenMenu(const QPoint& globalPosition)
{
    CTeachingMenu menu(MenuItems(), m_pView);
    if (const std::optional<int> chosen = menu.Choose(globalPosition))
        Choose(*chosen);
}

void CTeaching::Choose(int id)
{
    if (id == kForgetItem)
        ForgetLastExample();
    else if (id == kNewGestureItem)
        NewGesture();
    else
        Teach(id);
}

void CTeaching::Teach(int gesture)
{
    const CGestureSet& set = m_pView->FileSet();
    if (gesture >= 0 && static_cast<std::size_t>(gesture) < set.Count())
        Teach(set.Name(static_cast<std::size_t>(gesture)));
}

void CTeaching::Teach(const std::string& name)
{
    const CStrokesView gesture = m_pView->LastGesture(); // all its strokes
    if (gesture.points.empty() || m_pView->FileSet().IndexOf(name) < 0)
        return;
    if (TeachGesture(name, gesture))
        m_pView->SetLastStrokeClass(m_pView->NetworkSet().IndexOf(name)); // -1: not a name of the network yet
}

bool CTeaching::TeachStroke(const std::string& name, std::span<const CPoint> points)
{
    return TeachGesture(name, CStrokesView{points, {}});
}

bool CTeaching::TeachGesture(const std::string& name, const CStrokesView& gesture)
{
    std::size_t count = 0, unreadable = 0;
    CExamplesFailure failure;
    if (!AppendExample(kExamplesFileName, name, gesture, &count, nullptr, &failure, &unreadable)) {
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Teach, failure));
        return false;
    }
    Show(TaughtText(QString::fromStdString(name), count, unreadable));
    return true;
}

void CTeaching::NewGesture()
{
    if (m_pView->LastStroke().empty())
        return;
    CNewGestureDlg dialog(m_pView->FileSet(), m_pView->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.Name().toStdString();
    CGestureSetFailure failure;
    if (!AddGestureToFile(kGestureSetFileName, name, nullptr, nullptr, &failure)) {
        QMessageBox::warning(
            m_pView->window(), QStringLiteral("Tarlo"),
            tr("Impossible d'ajouter le geste à %1 : %2")
                .arg(WorkingDirectoryFile(kGestureSetFileName), GestureSetFailureReason(failure, true)));
        return;
    }
    m_pView->ReloadGestureSet();
    Teach(name);
}

bool CTeaching::ForgetLastExample()
{
    std::string name;
    std::size_t count = 0, unreadable = 0;
    CExamplesFailure failure;
    if (!RemoveLastExample(kExamplesFileName, &name, &count, nullptr, &failure, &unreadable)) {
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Forget, failure));
        return false;
    }
    // A line whose name is no gesture (a hand edit) shows as forgotten without a count.
    const bool known = m_pView->FileSet().IndexOf(name) >= 0 || GestureClassOf(name) >= 0;
    Show(known ? TaughtText(QString::fromStdString(name), count, unreadable) : tr("exemple oublié"));
    return true;
}

void CTeaching::Show(const QString& text)
{
    m_pView->ShowText(text);
    emit examplesChanged(text);
}

QString TaughtText(int gestureClass, std::size_t count)
{
    return TaughtText(QString::fromUtf8(GestureNames[gestureClass]), count);
}

QString TaughtText(const QString& name, std::size_t count, std::size_t unreadable)
{
    // French counts 0 and 1 in the singular; a translation has its own forms for %n.
    const int n = static_cast<int>(count); // at most the examples file's bound
    if (unreadable == 0)
        return (n < 2 ? CTeaching::tr("%1 (%n exemple)", nullptr, n) : CTeaching::tr("%1 (%n exemples)", nullptr, n))
            .arg(name);
    // Lines of the name whose points do not read are no examples, and training refuses the file
    // while they are there: the count says so.
    const int bad = static_cast<int>(unreadable);
    const QString lines = bad < 2 ? CTeaching::tr("%n ligne illisible", nullptr, bad)
                                  : CTeaching::tr("%n lignes illisibles", nullptr, bad);
    return (n < 2 ? CTeaching::tr("%1 (%n exemple, %2)", nullptr, n)
                  : CTeaching::tr("%1 (%n exemples, %2)", nullptr, n))
        .arg(name, lines);
}

} // namespace tarlo
