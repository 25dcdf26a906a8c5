// Closes every modal window that opens while it lives (a message box, the about box), keeping
// what it showed, so that a test never hangs in a box's own event loop.
#pragma once

#include <QString>
#include <QTimer>

#include <vector>

namespace tarlo::test {

class CModalCloser {
public:
    // Looks for a modal window every 20 ms of event loop, inside a box's loop included.
    CModalCloser();
    CModalCloser(const CModalCloser&) = delete;
    CModalCloser& operator=(const CModalCloser&) = delete;

    // The window title of every modal window closed, in order.
    const std::vector<QString>& Titles() const { return m_titles; }
    // The text of every message box among them, in order.
    const std::vector<QString>& Texts() const { return m_texts; }

private:
    QTimer m_timer;
    std::vector<QString> m_titles;
    std::vector<QString> m_texts;
};

} // namespace tarlo::test
