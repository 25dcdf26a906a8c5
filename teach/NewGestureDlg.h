// CNewGestureDlg: asks for the name of a new gesture, "Nouveau geste", with a line edit and
// OK / Annuler. The name is checked as it is typed: one that cannot join the set is refused in the
// dialog, which says why (wrapped, the dialog growing to show it whole) and keeps OK disabled, as
// it is while the name is empty; the dialog changes no file.
#pragma once

#include "gesture/GestureSet.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarlo {

class CNewGestureDlg : public QDialog {
    Q_OBJECT

public:
    // set: the gestures already in the set, whose names are refused.
    explicit CNewGestureDlg(const CGestureSet& set, QWidget* parent = nullptr);

    // The name typed, trailing spaces trimmed (accepted: a good one).
    QString Name() const;

    // Why name cannot be added to set, in a sentence for the user; empty when it can.
    static QString Refusal(const QString& name, const CGestureSet& set);

public slots:
    // OK: closes the dialog only for a good name; otherwise shows the refusal.
    void accept() override;

private:
    // Checks the name as it stands: the refusal shown or hidden, OK enabled or not.
    void Check();

    CGestureSet m_set;
    QPushButton* m_pOk = nullptr;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pRefusal = nullptr;
};

} // namespace tarlo
