/*
 * Asks for a gesture name and lets the dialog close with OK only when that name can join the set.
 * Each edit of the text runs Check, which passes the trimmed name to Refusal and sets the message
 * and the OK button from the answer. Accepting runs Refusal once more before the dialog closes.
 * Callers read the result through Name, so the text checked and the text returned are trimmed
 * alike.
 */
#include "teach/NewGestureDlg.h"

#include "view/FailureText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace tarlo {

// m_set is the dialog's own copy, so names are checked against the set as it was at construction.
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
    // A refusal can quote the typed name; plain text keeps a name such as "<b>" from being
    // rendered as markup.
    m_pRefusal->setTextFormat(Qt::PlainText);
    m_pRefusal->setWordWrap(true);
    m_pRefusal->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_pOk = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    m_pOk->setObjectName(QStringLiteral("ok"));
    m_pOk->setDefault(true);
    m_pOk->setEnabled(false); // no name yet
    buttons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewGestureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pName, &QLineEdit::textChanged, this, &CNewGestureDlg::Check);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_pName);
    layout->addWidget(m_pRefusal);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

QString CNewGestureDlg::Name() const
{
    // Only spaces at the end go: "up  " gives "up", while a leading space stays for Refusal to
    // judge. A text of spaces alone gives an empty name.
    QString name = m_pName->text();
    while (!name.isEmpty() && name.back() == QLatin1Char(' '))
        name.chop(1);
    return name;
}

void CNewGestureDlg::Check()
{
    const QString name = Name();
    // An empty name shows no message, yet OK stays disabled.
    const QString refusal = name.isEmpty() ? QString() : Refusal(name, m_set);
    m_pOk->setEnabled(!name.isEmpty() && refusal.isEmpty());
    m_pRefusal->setText(refusal);
    m_pRefusal->setVisible(!refusal.isEmpty());
    adjustSize(); // taller for a longer refusal, never narrower than the minimum
}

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
    if (check.problem == ENameProblem::TooLong) {
        // In characters where each is one byte, in bytes where some take more.
        const bool oneByteEach = static_cast<std::size_t>(name.size()) == bytes.size();
        // "é" is one QString unit but two UTF-8 bytes, so a name holding it gets the wording in
        // bytes.
        return tr("Ce nom ne convient pas : %1.")
            .arg(oneByteEach ? tr("le nom dépasse %1 caractères").arg(kMaxGestureNameBytes)
                             : tr("le nom dépasse %1 octets (une lettre accentuée en compte 2, d'autres 3 ou 4)")
                                   .arg(kMaxGestureNameBytes));
    }
    if (!check.ok)
        return tr("Ce nom ne convient pas : %1.").arg(NameRefusal(check));
    // Tested before the set's size, so a duplicate name in a full set is reported as a duplicate.
    if (set.IndexOf(bytes) >= 0)
        return tr("« %1 » est déjà un geste du jeu.").arg(name);
    if (set.Count() >= kMaxGestureCount)
        return tr("Le jeu compte déjà %1 gestes, le plus qu'il puisse en tenir.").arg(kMaxGestureCount);
    return {};
}

} // namespace tarlo
