/*
 * Builds a popup menu from a tree of entries and turns the user's pick into that entry's id. Fill
 * walks the entries in order, calls itself for each submenu and stores each id in its action's
 * data. Choose runs the menu and reads the id back from the picked action, at whatever depth it
 * sits.
 */
#include "view/TeachingMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QProxyStyle>

namespace tarlo {

namespace {

// The entries' pictures are gestures, which need more room than the 16 pixels of a menu's usual
// icons to show a helix's turns; the rest is the application's style.
class CPictureMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SmallIconSize)
            return kTeachingPictureSide;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

CTeachingMenu::CTeachingMenu(const std::vector<CTeachingMenuItem>& items, QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("CTeachingMenu"));
    Fill(*this, items);
}

void CTeachingMenu::Fill(QMenu& menu, const std::vector<CTeachingMenuItem>& items)
{
    // setStyle takes no ownership, so the menu becomes the style's parent and deletes it. A
    // submenu does not inherit a style set on its parent widget, hence one per call.
    auto* style = new CPictureMenuStyle;
    style->setParent(&menu);
    menu.setStyle(style);
    // Exclusive by default and local to this menu: checking an entry here leaves a submenu's
    // checked entry alone.
    auto* radio = new QActionGroup(&menu);
    for (const CTeachingMenuItem& item : items) {
        // Tested before the submenu: an entry without text becomes a separator whatever else it
        // holds.
        if (item.text.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(item.icon, item.text);
            sub->setObjectName(QStringLiteral("CTeachingSubmenu"));
            sub->setEnabled(item.enabled);
            Fill(*sub, item.submenu);
            continue;
        }
        QAction* action = menu.addAction(item.icon, item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled && !item.heading);
        if (item.heading) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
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
