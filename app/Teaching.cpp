#include "app/Teaching.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"
#include "training/ExamplesFile.h"
#include "view/TarloView.h"

namespace tarlo {

namespace {

// The ids of the menu's entries: a gesture name's is its class (0 and up), the others are
// negative.
constexpr int kForgetItem = -1;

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
    std::vector<CTeachingMenuItem> items;
    for (std::size_t g = 0; g < set.Count(); ++g) {
        CTeachingMenuItem name;
        name.text = QString::fromStdString(set.Name(g));
        name.id = static_cast<int>(g);
        name.enabled = haveStroke;
        name.checkable = true;
        name.checked = static_cast<int>(g) == checked;
        items.push_back(name);
    }
    items.emplace_back(); // a separator
    // Forgetting needs an example in the file; reading it to know is cheap at this size. A file
    // that does not read leaves the entry on: choosing it says what is wrong.
    std::vector<CExample> examples;
    const bool canForget = !ReadExamplesFile(kExamplesFileName, examples) || !examples.empty();
    CTeachingMenuItem forget;
    forget.text = tr("&Oublier le dernier exemple");
    forget.id = kForgetItem;
    forget.enabled = canForget;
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
    const CPointArray& stroke = m_pView->LastStroke();
    if (stroke.empty() || m_pView->FileSet().IndexOf(name) < 0)
        return;
    std::size_t count = 0;
    CExamplesFailure failure;
    if (!AppendExample(kExamplesFileName, name, stroke, &count, nullptr, &failure)) {
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Teach, failure));
        return;
    }
    m_pView->SetLastStrokeClass(m_pView->NetworkSet().IndexOf(name)); // -1: not a name of the network yet
    Show(TaughtText(QString::fromStdString(name), count));
}

void CTeaching::ForgetLastExample()
{
    std::string name;
    std::size_t count = 0;
    CExamplesFailure failure;
    if (!RemoveLastExample(kExamplesFileName, &name, &count, nullptr, &failure)) {
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Forget, failure));
        return;
    }
    // A line whose name is no gesture (a hand edit) shows as forgotten without a count.
    const bool known = m_pView->FileSet().IndexOf(name) >= 0 || GestureClassOf(name) >= 0;
    Show(known ? TaughtText(QString::fromStdString(name), count) : tr("exemple oublié"));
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

QString TaughtText(const QString& name, std::size_t count)
{
    // French counts 0 and 1 in the singular; a translation has its own forms for %n.
    const int n = static_cast<int>(count); // at most the examples file's bound
    return (n < 2 ? CTeaching::tr("%1 (%n exemple)", nullptr, n) : CTeaching::tr("%1 (%n exemples)", nullptr, n))
        .arg(name);
}

} // namespace tarlo
