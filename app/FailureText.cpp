#include "app/FailureText.h"

#include <QCoreApplication>

#include <cerrno>
#include <string>

namespace tarlo {

namespace {

// What a failed system call means to the user, reading and writing. A new reason is one row;
// an error without a row gets the general words at the end of FailureReason.
struct CSystemReason {
    int systemError;
    const char* reading;
    const char* writing;
};

constexpr CSystemReason kSystemReasons[] = {
    {ENOENT, "le fichier n'existe pas", "son dossier n'existe pas"},
    {EISDIR, "c'est un dossier, pas un fichier", "c'est un dossier, pas un fichier"},
    {ENOTDIR, "son chemin passe par un fichier qui n'est pas un dossier",
     "son chemin passe par un fichier qui n'est pas un dossier"},
    {EACCES, "sa lecture n'est pas permise", "l'écriture n'est pas permise dans son dossier"},
    {EPERM, "sa lecture n'est pas permise", "l'écriture n'est pas permise dans son dossier"},
    {EROFS, "le disque est en lecture seule", "le disque est en lecture seule"},
    {ENOSPC, "le disque est plein", "le disque est plein"},
    {EDQUOT, "le disque est plein", "le disque est plein"},
};

// A character as the user can see it: itself in quotes, or its code point when it prints as
// nothing (a tab, a control character).
QString VisibleCharacter(const std::string& character)
{
    const QString text = QString::fromStdString(character);
    const char32_t code = text.isEmpty() ? 0 : text.toUcs4().value(0);
    if (!text.isEmpty() && QChar::isPrint(code))
        return QStringLiteral("« %1 »").arg(text);
    return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString FailureReason(const CWeightsFileFailure& reason, bool saving)
{
    using EKind = CWeightsFileFailure::EKind;
    switch (reason.kind) {
    case EKind::TooShort:
        return QStringLiteral("il ne fait que %1 octets sur les %2 attendus").arg(reason.size).arg(reason.expected);
    case EKind::NotRegularFile:
        return reason.directory ? QStringLiteral("c'est un dossier, pas un fichier")
                                : QStringLiteral("ce n'est pas un fichier ordinaire");
    case EKind::NotWritable:
        return QStringLiteral("le fichier est protégé en écriture");
    case EKind::System:
    case EKind::None:
        break;
    }
    for (const CSystemReason& row : kSystemReasons) {
        if (row.systemError == reason.systemError)
            return QString::fromUtf8(saving ? row.writing : row.reading);
    }
    return saving ? QStringLiteral("l'écriture du fichier a échoué") : QStringLiteral("sa lecture a échoué");
}

QString ExamplesFailureReason(const CExamplesFailure& reason, bool saving)
{
    using EKind = CExamplesFailure::EKind;
    const QString where = QStringLiteral("ligne %1, colonne %2 : ").arg(reason.line).arg(reason.column);
    switch (reason.kind) {
    case EKind::File:
    case EKind::None:
        return FailureReason(reason.file, saving);
    case EKind::TooLarge:
        return QStringLiteral("il fait %1 octets, plus que les %2 permis").arg(reason.size).arg(kMaxExamplesFileBytes);
    case EKind::TooManyExamples:
        return QStringLiteral("ligne %1 : plus de %2 exemples").arg(reason.line).arg(kMaxExamples);
    case EKind::UnknownName:
        return where + QStringLiteral("nom de geste inconnu « %1 »").arg(QString::fromStdString(reason.name));
    case EKind::NoPoints:
        return where + QStringLiteral("il manque une tabulation et les points après le nom du geste");
    case EKind::BadPoint:
        return where + QStringLiteral("les points s'écrivent x,y (nombres entiers) séparés par des espaces");
    case EKind::OutOfRange:
        return where + QStringLiteral("coordonnée hors des 32 bits");
    case EKind::TooFewPoints:
        return where + QStringLiteral("un exemple demande au moins 2 points");
    case EKind::TooManyPoints:
        return where + QStringLiteral("plus de %1 points").arg(kMaxExamplePoints);
    case EKind::NoExample:
        return QStringLiteral("il ne contient aucun exemple");
    }
    return FailureReason(reason.file, saving);
}

QString NameProblemReason(const CNameCheck& check, const QString& name)
{
    switch (check.problem) {
    case ENameProblem::None:
    case ENameProblem::Empty:
        break;
    case ENameProblem::TooLong:
        return QCoreApplication::translate("FailureText", "Le nom fait %1 octets en UTF-8 ; %2 au plus.").arg(name.toUtf8().size()).arg(kMaxGestureNameBytes);
    case ENameProblem::NotUtf8:
        return QCoreApplication::translate("FailureText", "Le nom n'est pas du texte UTF-8 valide.");
    case ENameProblem::BadCharacter:
        return QCoreApplication::translate("FailureText", "Le caractère %1 n'est pas permis : un nom s'écrit avec des lettres, des chiffres, des espaces, "
                  "« - », « _ » et « . ».")
            .arg(VisibleCharacter(check.character));
    case ENameProblem::OuterSpace:
        return QCoreApplication::translate("FailureText", "Le nom ne peut ni commencer ni finir par un espace.");
    case ENameProblem::Reserved:
        return QCoreApplication::translate("FailureText", "« %1 » est réservé : c'est ce que Tarlo montre pour un trait qu'il ne nomme pas.").arg(name);
    case ENameProblem::BuiltInOtherCase:
        return QCoreApplication::translate("FailureText", "« %1 » ne diffère du geste intégré « %2 » que par les majuscules.")
            .arg(name, QString::fromStdString(check.builtIn));
    }
    return QCoreApplication::translate("FailureText", "Le nom est vide.");
}

QString GestureSetFailureReason(const CGestureSetFailure& reason, bool saving)
{
    using EKind = CGestureSetFailure::EKind;
    const CGestureSetError& parse = reason.parse;
    const QString name = QString::fromStdString(reason.kind == EKind::Parse ? parse.text : reason.name);
    switch (reason.kind) {
    case EKind::File:
    case EKind::None:
        return FailureReason(reason.file, saving);
    case EKind::TooLarge:
        return QCoreApplication::translate("FailureText", "il fait %1 octets, bien trop pour une liste de gestes").arg(reason.size);
    case EKind::NotInSet:
        return QCoreApplication::translate("FailureText", "« %1 » n'est pas un geste du jeu").arg(name);
    case EKind::LastGestures:
        return QCoreApplication::translate("FailureText", "le jeu doit garder au moins %1 gestes").arg(kMinGestureCount);
    case EKind::Parse:
        break;
    }
    const QString where = QCoreApplication::translate("FailureText", "ligne %1, colonne %2 : ").arg(parse.line).arg(parse.column);
    using EParse = CGestureSetError::EKind;
    switch (parse.kind) {
    case EParse::BadName:
        return where + NameProblemReason(parse.name, name);
    case EParse::Duplicate:
        return where + QCoreApplication::translate("FailureText", "« %1 » est déjà à la ligne %2").arg(name).arg(parse.firstLine);
    case EParse::TooMany:
        return where + QCoreApplication::translate("FailureText", "plus de %1 gestes").arg(kMaxGestureCount);
    case EParse::TooFew:
        return QCoreApplication::translate("FailureText", "il ne nomme que %1 geste(s), il en faut au moins %2").arg(parse.count).arg(kMinGestureCount);
    case EParse::None:
        break;
    }
    return FailureReason(reason.file, saving);
}

QString FailureMessage(const CCommandFailure& failure)
{
    using ECommand = CCommandFailure::ECommand;
    const QString path = QString::fromStdString(failure.path);
    switch (failure.command) {
    case ECommand::Save:
        return QStringLiteral("Impossible d'enregistrer le réseau dans %1 : %2").arg(path, FailureReason(failure.reason, true));
    case ECommand::Load:
        return QStringLiteral("Impossible de charger le réseau depuis %1 : %2").arg(path, FailureReason(failure.reason, false));
    case ECommand::Train:
        return QStringLiteral("Impossible d'apprendre avec les exemples de %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, false));
    case ECommand::Teach:
        return QStringLiteral("Impossible d'ajouter l'exemple à %1 : %2").arg(path, ExamplesFailureReason(failure.examples, true));
    case ECommand::Forget:
        return QStringLiteral("Impossible d'oublier le dernier exemple de %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, true));
    }
    return path;
}

QString NonFiniteWeightsMessage(const QString& path)
{
    return QStringLiteral("%1 contient des poids non finis").arg(path);
}

} // namespace tarlo
