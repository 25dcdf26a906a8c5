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

    // The menu for the view's last stroke: the names of the view's gesture set (FileSet) in
    // order, each with its picture (radio items, the name the stroke goes by checked, greyed out
    // without a stroke), a separator, "&Nouveau geste…" (greyed out without a stroke), then
    // "&Oublier le dernier exemple" (greyed out when the examples file is known to hold none).
    std::vector<CTeachingMenuItem> MenuItems() const;
    // What the entry with this id does.
    void Choose(int id);

    // The view's last stroke, as stored, becomes an example of the set's gesture number gesture
    // at the end of the examples file, and the view shows "circle (3 exemples)". Without a
    // stroke, nothing.
    void Teach(int gesture);
    // Asks for a new gesture's name ("Nouveau geste"); a good one is added to gestures.txt (a
    // missing file first created with the 29 built-ins), the view reads the set again, and the
    // last stroke is taught under it. Without a stroke, nothing.
    void NewGesture();
    // points (2 to 1000, client pixels) become an example of the gesture name, and the view
    // shows its count; false when the file could not be changed (reported, file unchanged).
    bool TeachStroke(const std::string& name, std::span<const CPoint> points);
    // Removes the file's last example; the view shows that name's count afterwards.
    void ForgetLastExample();

signals:
    // An example was added or removed; text is what the view shows, "circle (3 exemples)".
    void examplesChanged(const QString& text);
    // Teaching or forgetting changed nothing (the file is as it was).
    void commandFailed(const tarlo::CCommandFailure& failure);

private:
    void OpenMenu(const QPoint& globalPosition);
    // Teaches the last stroke under name, which it then goes by.
    void TeachLastStroke(const std::string& name);
    void Show(const QString& text);

    CTarloView* m_pView;
    std::string m_lastName; // the name the last stroke goes by; empty: none (or left unnamed)
};

// "circle (3 exemples)", "up (1 exemple)", "up (0 exemple)": what the view shows after teaching.
QString TaughtText(const std::string& name, std::size_t count);

} // namespace tarlo
