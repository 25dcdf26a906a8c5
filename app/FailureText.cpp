/*
 * Puts into French, for the user, why a file command or joining the bus failed. FailureMessage
 * picks a sentence by command and fills in the path and a reason. That reason comes from
 * FailureReason for the network's file and from ExamplesFailureReason for the examples file, which
 * hands over to FailureReason when the trouble is with the file itself and not its contents.
 * FailureReason looks system errors up in one table. The functions keep no state, so they can be
 * called in any order.
 */
#include "app/FailureText.h"

#include <cerrno>

namespace tarlo {

namespace {

// What a failed system call means to the user, reading and writing. A new reason is one row;
// an error without a row gets the general words at the end of FailureReason.
struct CSystemReason {
    int systemError;
    // Both texts follow "… : " in a longer sentence, hence no capital and no full stop. They are
    // decoded as UTF-8.
    const char* reading;
    // The same error can mean something else here: with ENOENT, reading lacks the file, writing
    // lacks its folder.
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
    {ELOOP, "son chemin passe par trop de liens symboliques (une boucle ?)",
     "son chemin passe par trop de liens symboliques (une boucle ?)"},
    {ENAMETOOLONG, "son chemin est trop long", "son chemin est trop long"},
};

} // namespace

// saving matters only for system errors and the general words; the other kinds read the same both
// ways.
QString FailureReason(const CWeightsFileFailure& reason, bool saving)
{
    using EKind = CWeightsFileFailure::EKind;
    switch (reason.kind) {
    case EKind::TooShort:
        // French counts 0 and 1 in the singular: "0 octet", "1 octet", "2 octets".
        return QStringLiteral("il ne fait que %1 %2 sur les %3 attendus")
            .arg(reason.size)
            .arg(reason.size < 2 ? QStringLiteral("octet") : QStringLiteral("octets"))
            .arg(reason.expected);
    case EKind::NotRegularFile:
        return reason.directory ? QStringLiteral("c'est un dossier, pas un fichier")
                                : QStringLiteral("ce n'est pas un fichier ordinaire");
    case EKind::NotWritable:
        return QStringLiteral("le fichier est protégé en écriture");
    case EKind::System:
    // Both leave the switch for the table. A systemError of 0 matches no row and so gets the
    // general words.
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
        // The name is filled in before the join with where, so a "%1" inside a name is left as it
        // is.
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
    // Reached only by a kind without a case above, since each case returns.
    return FailureReason(reason.file, saving);
}

QString FailureMessage(const CCommandFailure& failure)
{
    using ECommand = CCommandFailure::ECommand;
    const QString path = QString::fromStdString(failure.path);
    switch (failure.command) {
    case ECommand::Save:
        // Both values go into one arg call, which replaces them in a single pass. Chained calls
        // would take a "%2" inside the path for the place of the reason.
        return QStringLiteral("Impossible d'enregistrer le réseau dans %1 : %2").arg(path, FailureReason(failure.reason, true));
    case ECommand::Load:
        return QStringLiteral("Impossible de charger le réseau depuis %1 : %2").arg(path, FailureReason(failure.reason, false));
    case ECommand::Train:
        return QStringLiteral("Impossible d'apprendre avec les exemples de %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, false));
    // Teach and Forget ask for the writing texts, Train for the reading ones: a missing file is
    // "le fichier n'existe pas" for Train, but "son dossier n'existe pas" for these two.
    case ECommand::Teach:
        return QStringLiteral("Impossible d'ajouter l'exemple à %1 : %2").arg(path, ExamplesFailureReason(failure.examples, true));
    case ECommand::Forget:
        return QStringLiteral("Impossible d'oublier le dernier exemple de %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, true));
    }
    return path;
}

// systemError is compared with errno values. libraryText is used only when none of them matches,
// and is then shown untranslated.
QString BusJoinReason(int systemError, const std::string& libraryText)
{
    switch (systemError) {
    case EADDRINUSE:
        return QStringLiteral("son adresse est déjà prise par un autre programme");
    case EADDRNOTAVAIL:
        return QStringLiteral("cette adresse n'existe pas sur cette machine");
    case EACCES:
    case EPERM:
        return QStringLiteral("l'accès à cette adresse n'est pas permis");
    case ENETUNREACH:
    case ENETDOWN:
        return QStringLiteral("le réseau n'est pas joignable");
    default:
        return QString::fromStdString(libraryText);
    }
}

// A complete sentence with no reason to look up; the main window shows it unchanged in its warning
// box.
QString NonFiniteWeightsMessage(const QString& path)
{
    return QStringLiteral("%1 contient des poids non finis").arg(path);
}

} // namespace tarlo
