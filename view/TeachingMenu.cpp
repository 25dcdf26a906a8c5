#include "view/TeachingMenu.h"

#include <QAction>
#include <QActionGroup>

namespace tarlo {

CTeachingMenu::CTeachingMenu(const std::vector<CTeachingMenuItem>& items, QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("CTeachingMenu"));
    auto* radio = new QActionGroup(this);
    for (const CTeachingMenuItem& item : items) {
        if (item.text.isEmpty()) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(item.icon, item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
        if (item.checkable) {
            action->setCheckable(true);
            action->setChecked(item.checked);
            radio->addAction(action);
        }
    }
}

std::optional<int> CTeachingMenu::Choose(const QPoint& globalPosition)
{
    const QAction* chosen = exec(globalPosition);
    if (chosen == nullptr)
        return std::nullopt;
    return chosen->data().toInt();
}

} // namespace tarlo
