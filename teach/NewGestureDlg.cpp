#include "teach/NewGestureDlg.h"

#include "view/FailureText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace tarlo {

CNewGestureDlg::CNewGestureDlg(const CGestureSet& set, QWidget* parent) : QDialog(parent), m_set(set)
{
    setObjectName(QStringLiteral("CNewGestureDlg"));
    setWindowTitle(tr("Nouveau geste"));
    setModal(true);

    auto* prompt = new QLabel(tr("Nom du &geste :"), this);
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    prompt->setBuddy(m_pName);
    m_pRefusal = new QLabel(this);
    m_pRefusal->setObjectName(QStringLiteral("refusal"));
    m_pRefusal->setTextFormat(Qt::PlainText);
    m_pRefusal->setWordWrap(true);
    m_pRefusal->hide();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    buttons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewGestureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A new attempt takes the refusal away.
    connect(m_pName, &QLineEdit::textEdited, m_pRefusal, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_pName);
    layout->addWidget(m_pRefusal);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

QString CNewGestureDlg::Name() const { return m_pName->text(); }

void CNewGestureDlg::accept()
{
    const QString refusal = Refusal(Name(), m_set);
    if (refusal.isEmpty()) {
        QDialog::accept();
        return;
    }
    m_pRefusal->setText(refusal);
    m_pRefusal->show();
    m_pName->setFocus();
}

QString CNewGestureDlg::Refusal(const QString& name, const CGestureSet& set)
{
    const std::string bytes = name.toStdString();
    const CGestureNameCheck check = CheckGestureName(bytes);
    if (!check.ok)
        return tr("Ce nom ne convient pas : %1.").arg(NameRefusal(check));
    if (set.IndexOf(bytes) >= 0)
        return tr("« %1 » est déjà un geste du jeu.").arg(name);
    if (set.Count() >= kMaxGestureCount)
        return tr("Le jeu compte déjà %1 gestes, le plus qu'il puisse en tenir.").arg(kMaxGestureCount);
    return {};
}

} // namespace tarlo
