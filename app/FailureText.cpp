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
    {ELOOP, "son chemin passe par trop de liens symboliques (une boucle ?)",
     "son chemin passe par trop de liens symboliques (une boucle ?)"},
    {ENAMETOOLONG, "son chemin est trop long", "son chemin est trop long"},
};

} // namespace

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
    case EKind::Changed:
        return QStringLiteral("la ligne %1 n'est plus un exemple de « %2 »")
            .arg(reason.line)
            .arg(QString::fromStdString(reason.name));
    }
    return FailureReason(reason.file, saving);
}

QString NameRefusal(const CGestureNameCheck& check)
{
    switch (check.problem) {
    case ENameProblem::None:
        return QString();
    case ENameProblem::Empty:
        return QStringLiteral("le nom est vide");
    case ENameProblem::TooLong:
        return QStringLiteral("le nom dépasse %1 octets").arg(kMaxGestureNameBytes);
    case ENameProblem::NotUtf8:
        return QStringLiteral("le nom n'est pas de l'UTF-8 valide");
    case ENameProblem::BadCharacter:
        return QStringLiteral("le caractère « %1 » n'est pas permis : un nom est fait de lettres, de chiffres, "
                              "d'espaces et de « - », « _ », « . »")
            .arg(QString::fromStdString(check.character));
    case ENameProblem::OuterSpace:
        return QStringLiteral("le nom commence ou finit par une espace");
    case ENameProblem::Reserved:
        return QStringLiteral("ce nom est réservé aux tracés restés sans nom");
    case ENameProblem::BuiltInOtherCase:
        return QStringLiteral("c'est le geste « %1 » écrit autrement").arg(QString::fromStdString(check.builtIn));
    }
    return QString();
}

QString GestureSetFailureReason(const CGestureSetFailure& reason, bool saving)
{
    using EKind = CGestureSetFailure::EKind;
    const CGestureSetError& parse = reason.parse;
    const QString where = QStringLiteral("ligne %1, colonne %2 : ").arg(parse.line).arg(parse.column);
    const QString name = QString::fromStdString(reason.name);
    switch (reason.kind) {
    case EKind::None:
    case EKind::File:
        return FailureReason(reason.file, saving);
    case EKind::TooLarge:
        return QStringLiteral("il fait %1 octets, plus que les %2 permis").arg(reason.size).arg(kMaxGestureSetFileBytes);
    case EKind::NotInSet:
        return QStringLiteral("aucune ligne ne nomme le geste « %1 »").arg(name);
    case EKind::LastGestures:
        return QStringLiteral("il faut au moins %1 gestes : « %2 » doit rester").arg(kMinGestureCount).arg(name);
    case EKind::Parse:
        break;
    }
    switch (parse.kind) {
    case CGestureSetError::EKind::BadName:
        return where + NameRefusal(parse.name);
    case CGestureSetError::EKind::Duplicate:
        return where + QStringLiteral("« %1 » est déjà nommé ligne %2").arg(QString::fromStdString(parse.text)).arg(parse.firstLine);
    case CGestureSetError::EKind::TooMany:
        return where + QStringLiteral("plus de %1 gestes").arg(kMaxGestureCount);
    case CGestureSetError::EKind::TooFew:
    case CGestureSetError::EKind::None:
        break;
    }
    return QStringLiteral("%1 %2, il en faut au moins %3")
        .arg(parse.count)
        .arg(parse.count < 2 ? QStringLiteral("geste") : QStringLiteral("gestes"))
        .arg(kMinGestureCount);
}

QString NetworkFailureReason(const CCommandFailure& failure)
{
    using EKind = CNetworkFileFailure::EKind;
    const CNetworkFileFailure& network = failure.network;
    switch (network.kind) {
    case EKind::None:
    case EKind::File:
        break;
    case EKind::TooLarge:
        return QStringLiteral("il fait %1 octets, plus que les %2 permis").arg(network.size).arg(kMaxNetworkFileBytes);
    case EKind::Truncated:
        return network.expected != 0
                   ? QStringLiteral("il est tronqué : %1 octets sur les %2 attendus").arg(network.size).arg(network.expected)
                   : QStringLiteral("il est tronqué : %1 octets").arg(network.size);
    case EKind::TooLong:
        return QStringLiteral("des octets suivent sa fin : %1 octets sur les %2 attendus").arg(network.size).arg(network.expected);
    case EKind::Damaged:
        return QStringLiteral("il est endommagé : sa somme de contrôle ne correspond pas à son contenu");
    case EKind::Version:
        return QStringLiteral("il est de la version %1, ce programme lit la version %2")
            .arg(network.version)
            .arg(kNetworkFileVersion);
    case EKind::BadLayers:
        return QStringLiteral("ses couches ne sont pas celles d'un réseau de gestes");
    case EKind::BadNames:
        return QStringLiteral("le nom de sa sortie %1 est refusé").arg(network.names.line);
    case EKind::BadStroke:
        return QStringLiteral("son tracé appris n° %1 est invalide").arg(network.index);
    }
    return FailureReason(failure.reason, false);
}

QString SetDiffersText()
{
    return QStringLiteral("gestures.txt diffère du réseau chargé : le prochain apprentissage le suivra");
}

QString FailureMessage(const CCommandFailure& failure)
{
    using ECommand = CCommandFailure::ECommand;
    const QString path = QString::fromStdString(failure.path);
    switch (failure.command) {
    case ECommand::Save:
        return QStringLiteral("Impossible d'enregistrer le réseau dans %1 : %2").arg(path, FailureReason(failure.reason, true));
    case ECommand::Load:
        return QStringLiteral("Impossible de charger le réseau depuis %1 : %2").arg(path, NetworkFailureReason(failure));
    case ECommand::GestureSet:
        return QStringLiteral("Impossible d'apprendre avec les gestes de %1 : %2")
            .arg(path, GestureSetFailureReason(failure.gestureSet, false));
    case ECommand::Train:
        if (!failure.untaughtGesture.empty())
            return QStringLiteral("Impossible d'apprendre : le nouveau geste « %1 » n'a aucun exemple")
                .arg(QString::fromStdString(failure.untaughtGesture));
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

QString NonFiniteWeightsMessage(const QString& path)
{
    return QStringLiteral("%1 contient des poids non finis").arg(path);
}

} // namespace tarlo
