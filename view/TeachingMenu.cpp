#include "view/TeachingMenu.h"

#include "gesture/GestureConstants.h"
#include "gesture/GestureTables.h"

#include <QAction>
#include <QActionGroup>

namespace tarlo {

CTeachingMenu::CTeachingMenu(int checkedClass, bool haveStroke, bool canForget, QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("CTeachingMenu"));
    // One checked name at most, as radio items: the name the last stroke got.
    auto* names = new QActionGroup(this);
    for (int c = 0; c < kClassCount; ++c) {
        QAction* action = addAction(QString::fromUtf8(GestureNames[c]));
        action->setCheckable(true);
        action->setChecked(c == checkedClass);
        action->setEnabled(haveStroke);
        action->setData(c);
        names->addAction(action);
    }
    addSeparator();
    QAction* forget = addAction(QStringLiteral("&Oublier le dernier exemple"));
    forget->setData(-1);
    forget->setEnabled(canForget);
}

CTeachingChoice CTeachingMenu::Choose(const QPoint& globalPosition)
{
    const QAction* chosen = exec(globalPosition);
    if (chosen == nullptr)
        return {};
    const int gestureClass = chosen->data().toInt();
    if (gestureClass < 0)
        return CTeachingChoice{CTeachingChoice::EKind::Forget, -1};
    return CTeachingChoice{CTeachingChoice::EKind::Teach, gestureClass};
}

QString TaughtText(int gestureClass, std::size_t count)
{
    return TaughtText(QString::fromUtf8(GestureNames[gestureClass]), count);
}

QString TaughtText(const QString& name, std::size_t count)
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(name)
        .arg(count)
        .arg(count < 2 ? QStringLiteral("exemple") : QStringLiteral("exemples"));
}

} // namespace tarlo
