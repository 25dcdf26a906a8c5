#include "app/PointerLabel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tarlo {

namespace {

// Where the label's top left is, from the pointer's tip, in logical pixels: clear of the cursor.
constexpr int kOffset = 16;

} // namespace

CPointerLabel::CPointerLabel()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CPointerLabel"));
    setWindowTitle(QStringLiteral("Tarlo label"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setTextFormat(Qt::PlainText);
    setMargin(4);
    // The colours of a tooltip, which the desktop's theme makes readable over anything.
    setPalette(QPalette(palette().color(QPalette::ToolTipText), palette().color(QPalette::ToolTipBase)));
    setAutoFillBackground(true);
    setForegroundRole(QPalette::WindowText);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    setFont(bold);
    m_hide.setSingleShot(true);
    m_hide.setInterval(kPointerLabelMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void CPointerLabel::ShowText(const QString& text)
{
    setText(text);
    adjustSize();
    QPoint place = QCursor::pos() + QPoint(kOffset, kOffset);
    // Kept on the pointer's screen: near its right or bottom edge it goes to the other side.
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->geometry();
        if (place.x() + width() > area.right())
            place.setX(QCursor::pos().x() - kOffset - width());
        if (place.y() + height() > area.bottom())
            place.setY(QCursor::pos().y() - kOffset - height());
    }
    move(place);
    show();
    raise();
    m_hide.start();
}

} // namespace tarlo
