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
    std::vector<CTeachingMenuItem> items;
    for (int c = 0; c < kClassCount; ++c) {
        CTeachingMenuItem name;
        name.text = QString::fromUtf8(GestureNames[c]);
        name.id = c;
        name.enabled = haveStroke;
        name.checkable = true;
        name.checked = c == m_pView->LastStrokeClass();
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

void CTeaching::Teach(int gestureClass)
{
    const CPointArray& stroke = m_pView->LastStroke();
    if (stroke.empty() || gestureClass < 0 || gestureClass >= kClassCount)
        return;
    std::size_t count = 0;
    CExamplesFailure failure;
    if (!AppendExample(kExamplesFileName, gestureClass, stroke, &count, nullptr, &failure)) {
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Teach, failure));
        return;
    }
    m_pView->SetLastStrokeClass(gestureClass);
    Show(TaughtText(gestureClass, count));
}

void CTeaching::ForgetLastExample()
{
    int gestureClass = -1;
    std::size_t count = 0;
    CExamplesFailure failure;
    if (!RemoveLastExample(kExamplesFileName, &gestureClass, &count, nullptr, &failure)) {
        emit commandFailed(ExamplesCommandFailure(CCommandFailure::ECommand::Forget, failure));
        return;
    }
    // A line whose name is no gesture (a hand edit) shows as forgotten without a count.
    Show(gestureClass >= 0 ? TaughtText(gestureClass, count) : tr("exemple oublié"));
}

void CTeaching::Show(const QString& text)
{
    m_pView->ShowText(text);
    emit examplesChanged(text);
}

QString TaughtText(int gestureClass, std::size_t count)
{
    // French counts 0 and 1 in the singular; a translation has its own forms for %n.
    const int n = static_cast<int>(count); // at most the examples file's bound
    return (n < 2 ? CTeaching::tr("%1 (%n exemple)", nullptr, n) : CTeaching::tr("%1 (%n exemples)", nullptr, n))
        .arg(QString::fromUtf8(GestureNames[gestureClass]));
}

} // namespace tarlo
