// What the benchmarks of the window share: waiting in the event loop, and strokes posted to the
// view as a window system's mouse events, so that they wait in the loop behind whatever came first.
#pragma once

#include "tests/support/TemplateStrokes.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tarlo::bench {

// Runs the event loop until done() holds; gives up, with a word, after timeoutMs.
inline void WaitUntil(const std::function<bool()>& done, const char* what, int timeoutMs = 120000)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "%s: gave up waiting for %s\n",
                         QCoreApplication::applicationName().toLocal8Bit().constData(), what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

inline void Post(QWidget* view, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QCoreApplication::postEvent(
        view, new QMouseEvent(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, buttons, Qt::NoModifier));
}

// Posts one stroke (a circle of 65 positions) and returns the time its release was posted.
inline std::chrono::steady_clock::time_point PostStroke(QWidget* view)
{
    const std::vector<CPoint> circle = test::TemplateStroke(24, {125, 200}, 10.0, 4);
    Post(view, QEvent::MouseButtonPress, QPoint(circle[0].x, circle[0].y), Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < circle.size(); ++i)
        Post(view, QEvent::MouseMove, QPoint(circle[i].x, circle[i].y), Qt::NoButton, Qt::LeftButton);
    const std::chrono::steady_clock::time_point release = std::chrono::steady_clock::now();
    Post(view, QEvent::MouseButtonRelease, QPoint(circle.back().x, circle.back().y), Qt::LeftButton, Qt::NoButton);
    return release;
}

} // namespace tarlo::bench
