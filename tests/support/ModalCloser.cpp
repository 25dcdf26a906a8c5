/*
 * A repeating timer polls for the active modal window and closes one per tick.
 */
#include "tests/support/ModalCloser.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace tarlo::test {

CModalCloser::CModalCloser()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            m_titles.push_back(modal->windowTitle());
            // Only message boxes add a text, so Texts() can be shorter than Titles().
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_texts.push_back(box->text());
            modal->close();
        }
    });
    m_timer.start(20);
}

} // namespace tarlo::test
