#include "tests/support/WindowScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

namespace tarlo::test {

CWindowScript::CWindowScript()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_scheduled || m_steps.empty() || Top() == nullptr)
            return;
        // Run from a timer of its own: a step that opens a window blocks in that window's loop,
        // where this timer (which Qt never fires inside its own handler) must go on looking.
        m_scheduled = true;
        QTimer::singleShot(0, [this] {
            m_scheduled = false;
            QWidget* top = Top();
            if (top == nullptr || m_steps.empty())
                return;
            Step step = m_steps.front();
            m_steps.pop_front(); // first: the window it opens may run the next steps
            if (!step(top))
                m_steps.push_front(step);
        });
    });
    m_timer.start(10);
}

QWidget* CWindowScript::Top()
{
    QWidget* top = QApplication::activePopupWidget();
    return top != nullptr ? top : QApplication::activeModalWidget();
}

CWindowScript& CWindowScript::Then(Step step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

CWindowScript::Step CWindowScript::TypeLine(const char* className, const char* objectName, const QString& text)
{
    return [className, objectName, text](QWidget* top) {
        if (!top->inherits(className))
            return false;
        auto* edit = top->findChild<QLineEdit*>(QString::fromUtf8(objectName));
        if (edit == nullptr)
            return false;
        edit->selectAll();
        // QTest types ASCII only: other characters go as the key events a keyboard layout
        // with them would send, text and no key code.
        for (const QChar character : text) {
            if (character.unicode() < 0x80) {
                QTest::keyClick(edit, character.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
        }
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    };
}

CWindowScript::Step CWindowScript::ClickButton(const QString& text)
{
    return [text](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box == nullptr)
            return false;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return true;
            }
        }
        return false;
    };
}

CWindowScript::Step CWindowScript::TypeKeys(std::vector<Qt::Key> keys)
{
    return [keys](QWidget* top) {
        if (qobject_cast<QMenu*>(top) == nullptr)
            return false;
        for (Qt::Key key : keys)
            QTest::keyClick(top, key);
        return true;
    };
}

} // namespace tarlo::test
