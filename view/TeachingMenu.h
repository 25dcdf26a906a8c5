// The view's context menu, for teaching: the 29 gesture names in class order, the name given to
// the last stroke checked, a separator, then "Oublier le dernier exemple". Choosing a name keeps
// the last stroke as an example of that gesture in examples.txt; training is left to the user.
#pragma once

#include <QMenu>

namespace tarlo {

// What the user chose in the menu.
struct CTeachingChoice {
    enum class EKind { None, Teach, Forget };
    EKind kind = EKind::None;
    int gestureClass = -1; // for Teach
};

class CTeachingMenu : public QMenu {
    Q_OBJECT

public:
    // checkedClass: the class named by the last stroke, or -1 (none, or left unnamed).
    // haveStroke: false greys the names out. canForget: false greys out the last item.
    CTeachingMenu(int checkedClass, bool haveStroke, bool canForget, QWidget* parent = nullptr);

    // Opens the menu at globalPosition (screen pixels), runs it to its end (mouse or keyboard:
    // arrows, Return, Escape) and says what was chosen.
    CTeachingChoice Choose(const QPoint& globalPosition);
};

// "circle (3 exemples)", "up (1 exemple)", "up (0 exemple)": what the window shows after teaching.
QString TaughtText(int gestureClass, std::size_t count);
QString TaughtText(const QString& name, std::size_t count);

} // namespace tarlo
