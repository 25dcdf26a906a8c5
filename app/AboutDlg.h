// CAboutDlg: the about box "A propos de Tarlo": the application icon, "Tarlo v. 1.1", a one-line
// notice and a default "OK". Run modally; it has no behaviour beyond closing.
#pragma once

#include <QDialog>

namespace tarlo {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace tarlo
