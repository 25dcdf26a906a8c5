// Driving the windows a test's action opens in loops of their own (a popup menu, a modal dialog,
// a message box): the steps of a script run in order, each on the window it waits for, as a
// user would act on it once it is on screen.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace tarlo::test {

class CWindowScript {
public:
    // Acts on the window on top (the open popup menu, else the active modal window); false when
    // that is not its window yet, so the same step is tried again on the next look.
    using Step = std::function<bool(QWidget* top)>;

    // Looks every 10 ms of event loop, inside the windows' own loops included.
    CWindowScript();
    CWindowScript(const CWindowScript&) = delete;
    CWindowScript& operator=(const CWindowScript&) = delete;

    CWindowScript& Then(Step step);
    // Every step has run.
    bool Done() const { return m_steps.empty(); }

    // Steps for common windows: in a modal window whose class is className, the line edit
    // objectName gets text then Return; in a message box, the button whose text is text is
    // clicked; in a popup menu, the keys are typed.
    static Step TypeLine(const char* className, const char* objectName, const QString& text);
    static Step ClickButton(const QString& text);
    static Step TypeKeys(std::vector<Qt::Key> keys);

private:
    static QWidget* Top();

    QTimer m_timer;
    bool m_scheduled = false;
    std::deque<Step> m_steps;
};

} // namespace tarlo::test
