#include "app/AboutDlg.h"

#include "app/Icons.h"
#include "cmdline/Version.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tarlo {

CAboutDlg::CAboutDlg(QWidget* parent, bool home) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(tr("A propos de Tarlo"));
    // A plain dialog: a caption with its system menu and close box, no minimise, no maximise,
    // a size of its own. Spelled out, so that every window system is told so.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(LoadIcon(IDR_MAINFRAME).pixmap(32, 32));

    auto* version = new QLabel(tr("Tarlo v. %1").arg(QLatin1String(kVersion)), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText); // shown as it stands, no mnemonic or markup

    auto* notice = new QLabel(tr("Reconnaissance de gestes à la souris"), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);

    // Relative names (test.dat, examples.txt, gestures.txt) are read and written there.
    const QString dir = QDir::toNativeSeparators(QDir::currentPath());
    auto* files = new QLabel(home ? tr("Ses fichiers sont dans son dossier %1 (--home).").arg(dir)
                                  : tr("Ses fichiers sont dans le dossier de travail %1.").arg(dir),
                             this);
    files->setObjectName(QStringLiteral("files"));
    files->setTextFormat(Qt::PlainText);
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(files, 2, 1);
    layout->addWidget(ok, 3, 0, 1, 2, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace tarlo
