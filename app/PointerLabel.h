// CPointerLabel: the name of a stroke drawn anywhere on the screen, shown for a moment beside the
// pointer, as the trail is shown while it is drawn: a small window that the window manager does
// not frame, that takes neither the focus nor any input, and that goes by itself.
#pragma once

#include <QLabel>
#include <QTimer>

namespace tarlo {

// How long the label stays, in milliseconds.
inline constexpr int kPointerLabelMs = 800;

class CPointerLabel : public QLabel {
    Q_OBJECT

public:
    CPointerLabel();

    // Shows text ("circle", "?" for a stroke left unnamed) just below and right of the pointer,
    // for kPointerLabelMs; a new one replaces the one still shown.
    void ShowText(const QString& text);

private:
    QTimer m_hide;
};

} // namespace tarlo
