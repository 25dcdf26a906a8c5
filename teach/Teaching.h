// CTeaching: the window's side of teaching from the view's context menu. It decides the menu's
// entries and their words, keeps a chosen stroke in the examples file (examples.txt in the
// working directory) or forgets the last one, shows the result in the view and reports a change
// that failed. Training is left to the user.
#pragma once

#include "gesture/Point.h"
#include "view/CommandFailure.h"
#include "view/TeachingMenu.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tarlo {

class CTarloView;

class CTeaching : public QObject {
    Q_OBJECT

public:
    // Answers view's requests for the teaching menu; view outlives this object (its parent).
    explicit CTeaching(CTarloView* view);

    // The menu for the view's last stroke: the heading "Ce trait était :" ("Ce geste était :" for a
    // gesture of several strokes) and the network's 5 best
    // guesses for it (names of the view's FileSet, gestures.txt or the 29 built-ins, each with its
    // picture and confidence, the most confident first), when there is a stroke and a trained network; then "&Autres
    // gestes", a submenu of the whole FileSet in its order; the names are radio items, the stroke's name checked,
    // greyed out without a stroke; a separator, "&Nouveau geste…" (greyed out without a stroke), then "&Oublier le
    // dernier exemple" (greyed out when the examples file is known to hold none). A name's id is its index in FileSet.
    std::vector<CTeachingMenuItem> MenuItems() const;
    // What the entry with this id does.
    void Choose(int id);

    // The view's last stroke, as stored, becomes an example of the gesture at the end of the
    // examples file, and the view shows "circle (3 exemples)". The gesture is FileSet's number
    // `gesture`, or the one named name. Without a stroke, or for a name not in FileSet, nothing.
    void Teach(int gesture);
    void Teach(const std::string& name);
    // Asks for a new gesture's name ("Nouveau geste"); a good one is added to gestures.txt (a
    // missing file first created with the 29 built-ins), the view reads the set again, and the
    // last stroke is taught under it. Without a stroke, nothing.
    void NewGesture();
    // points (2 to 1000, client pixels) become an example of the gesture name (of FileSet), and
    // the view shows its count; false when the file could not be changed (reported, unchanged).
    bool TeachStroke(const std::string& name, std::span<const CPoint> points);
    // The same for a gesture of one or more strokes, as one line.
    bool TeachGesture(const std::string& name, const CStrokesView& gesture);
    // Removes the file's last example; the view shows that name's count afterwards. False when
    // the file could not be changed (reported, unchanged).
    bool ForgetLastExample();

signals:
    // An example was added or removed; text is what the view shows, "circle (3 exemples)".
    void examplesChanged(const QString& text);
    // Teaching or forgetting changed nothing (the file is as it was).
    void commandFailed(const tarlo::CCommandFailure& failure);

private:
    void OpenMenu(const QPoint& globalPosition);
    void Show(const QString& text);

    CTarloView* m_pView;
};

// "circle (3 exemples)", "up (1 exemple)", "up (0 exemple)": what the view shows after teaching.
QString TaughtText(int gestureClass, std::size_t count);
// unreadable: lines of that name whose points do not read, told after the count when there are any:
// "circle (3 exemples, 1 ligne illisible)".
QString TaughtText(const QString& name, std::size_t count, std::size_t unreadable = 0);

} // namespace tarlo
