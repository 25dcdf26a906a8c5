// CNewGestureDlg: asks for the name of a new gesture, "Nouveau geste", with a line edit and
// OK / Annuler. A name that cannot join the set is refused in the dialog, which says why and
// stays open; the dialog changes no file.
#pragma once

#include "gesture/GestureSet.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace tarlo {

class CNewGestureDlg : public QDialog {
    Q_OBJECT

public:
    // set: the gestures already in the set, whose names are refused.
    explicit CNewGestureDlg(const CGestureSet& set, QWidget* parent = nullptr);

    // The name typed, as typed (accepted: a good one).
    QString Name() const;

    // Why name cannot be added to set, in a sentence for the user; empty when it can.
    static QString Refusal(const QString& name, const CGestureSet& set);

public slots:
    // OK: closes the dialog only for a good name; otherwise shows the refusal.
    void accept() override;

private:
    CGestureSet m_set;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pRefusal = nullptr;
};

} // namespace tarlo
