// CTeachingMenu: the view's context menu, for teaching. It shows the entries it is given, in
// order, and says which one was chosen; what the entries are, their words and what a choice does
// belong to the window (teach/Teaching.h).
#pragma once

#include <QIcon>
#include <QMenu>
#include <QString>

#include <optional>
#include <vector>

namespace tarlo {

// The side of the entries' pictures, logical pixels.
inline constexpr int kTeachingPictureSide = 24;

// One entry of the menu.
struct CTeachingMenuItem {
    QString text;           // with its & mnemonic, if any; empty for a separator
    QIcon icon;             // none when null
    int id = 0;             // what Choose answers when this entry is chosen
    bool enabled = true;    // false greys it out
    bool checkable = false; // checkable entries are radio items: at most one of them per menu is checked
    bool checked = false;
    bool heading = false; // a title over the entries after it, in bold; it cannot be chosen
    // A submenu's entries, in order: the entry opens them instead of being chosen itself.
    std::vector<CTeachingMenuItem> submenu;
};

class CTeachingMenu : public QMenu {
    Q_OBJECT

public:
    explicit CTeachingMenu(const std::vector<CTeachingMenuItem>& items, QWidget* parent = nullptr);
    // Fills menu with items (their submenus too, with the same pictures' style).
    static void Fill(QMenu& menu, const std::vector<CTeachingMenuItem>& items);

    // Opens the menu at globalPosition (screen pixels), runs it to its end (mouse or keyboard:
    // arrows, Return, Escape) and answers the chosen entry's id, or nothing when none was chosen.
    std::optional<int> Choose(const QPoint& globalPosition);
};

} // namespace tarlo
