// CAboutDlg: the about box "A propos de Tarlo": the application icon, "Tarlo v. 1.1", a one-line
// notice, where Tarlo keeps its files (the working directory, which --home made Tarlo's own) and a
// default "OK". Run modally; it has no behaviour beyond closing.
#pragma once

#include <QDialog>

namespace tarlo {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    // home: the working directory is Tarlo's own (tarlo --home).
    explicit CAboutDlg(QWidget* parent = nullptr, bool home = false);
};

} // namespace tarlo
