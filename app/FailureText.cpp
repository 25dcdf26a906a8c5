#include "app/FailureText.h"

#include <cerrno>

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

QString FailureMessage(const CCommandFailure& failure)
{
    const bool saving = failure.command == CCommandFailure::ECommand::Save;
    const QString path = QString::fromStdString(failure.path);
    const QString reason = FailureReason(failure.reason, saving);
    return saving ? QStringLiteral("Impossible d'enregistrer le réseau dans %1 : %2").arg(path, reason)
                  : QStringLiteral("Impossible de charger le réseau depuis %1 : %2").arg(path, reason);
}

QString NonFiniteWeightsMessage(const QString& path)
{
    return QStringLiteral("%1 contient des poids non finis").arg(path);
}

} // namespace tarlo
