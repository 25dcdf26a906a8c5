// For the start-up benchmark: prints "shown" on stdout when `widget` is first painted (its
// window is then on screen) and ends the program from the event loop. Both programs the
// benchmark compares use it, so they are measured at the same point.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace tarlo::bench {

class CShownProbe : public QObject {
public:
    explicit CShownProbe(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_reported = false;
};

} // namespace tarlo::bench
