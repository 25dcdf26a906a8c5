/*
 * Turns failure values into French sentences for the user. FailureMessage is the outermost step:
 * the failed command picks the sentence and the part of the failure to read, and one of the reason
 * functions words that part. The examples, gesture set and network reasons handle what is wrong
 * with a file's content themselves and hand a plain file failure down to FailureReason, which
 * looks system errors up in a table. NameRefusal words a bad name, alone or behind a line and
 * column. The functions share no changing state, so they need no order of calls.
 */
#include "view/FailureText.h"

#include <QCoreApplication>

#include <cerrno>

namespace tarlo {

namespace {

// What a failed system call means to the user, reading and writing. A new reason is one row;
// an error without a row gets the general words at the end of FailureReason.
struct CSystemReason {
    // An errno value, compared with the one the failure carries.
    int systemError;
    const char* reading; // source texts, translated where they are shown
    const char* writing;
};

// The words of this file are translated in one context, "FailureText".
struct FailureText {
    // Gives the struct a static tr() that looks texts up under the struct's name. The first
    // argument of each QT_TRANSLATE_NOOP below must stay the same word, or the table's texts would
    // be extracted under one context and looked up in another, and would show untranslated.
    Q_DECLARE_TR_FUNCTIONS(FailureText)
};

// QT_TRANSLATE_NOOP only marks a literal for extraction and leaves it as it is, which lets the
// table be constexpr; the translation happens in FailureReason. The two texts of a row may differ
// because the same error points elsewhere: ENOENT on reading means the file is missing, on writing
// that its folder is.
constexpr CSystemReason kSystemReasons[] = {
    {ENOENT, QT_TRANSLATE_NOOP("FailureText", "le fichier n'existe pas"),
     QT_TRANSLATE_NOOP("FailureText", "son dossier n'existe pas")},
    {EISDIR, QT_TRANSLATE_NOOP("FailureText", "c'est un dossier, pas un fichier"),
     QT_TRANSLATE_NOOP("FailureText", "c'est un dossier, pas un fichier")},
    {ENOTDIR, QT_TRANSLATE_NOOP("FailureText", "son chemin passe par un fichier qui n'est pas un dossier"),
     QT_TRANSLATE_NOOP("FailureText", "son chemin passe par un fichier qui n'est pas un dossier")},
    {EACCES, QT_TRANSLATE_NOOP("FailureText", "sa lecture n'est pas permise"),
     QT_TRANSLATE_NOOP("FailureText", "l'écriture n'est pas permise dans son dossier")},
    {EPERM, QT_TRANSLATE_NOOP("FailureText", "sa lecture n'est pas permise"),
     QT_TRANSLATE_NOOP("FailureText", "l'écriture n'est pas permise dans son dossier")},
    {EROFS, QT_TRANSLATE_NOOP("FailureText", "le disque est en lecture seule"),
     QT_TRANSLATE_NOOP("FailureText", "le disque est en lecture seule")},
    {ENOSPC, QT_TRANSLATE_NOOP("FailureText", "le disque est plein"),
     QT_TRANSLATE_NOOP("FailureText", "le disque est plein")},
    {EDQUOT, QT_TRANSLATE_NOOP("FailureText", "le disque est plein"),
     QT_TRANSLATE_NOOP("FailureText", "le disque est plein")},
    {ELOOP, QT_TRANSLATE_NOOP("FailureText", "son chemin passe par trop de liens symboliques (une boucle ?)"),
     QT_TRANSLATE_NOOP("FailureText", "son chemin passe par trop de liens symboliques (une boucle ?)")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("FailureText", "son chemin est trop long"),
     QT_TRANSLATE_NOOP("FailureText", "son chemin est trop long")},
};

// A character as the user can see it: itself in quotes, or its code point when it shows as
// nothing (a tab, a control character).
QString VisibleCharacter(const std::string& character)
{
    const QString text = QString::fromStdString(character);
    // value(0) gives 0 when there is no element, so an empty text ends up as "U+0000" below. Only
    // the first code point decides between the two forms, though the quoted form shows the whole
    // text.
    const char32_t code = text.isEmpty() ? 0 : text.toUcs4().value(0);
    if (!text.isEmpty() && QChar::isPrint(code))
        return FailureText::tr("« %1 »").arg(text);
    // At least four hexadecimal digits, padded with zeros: a tab (9) gives "U+0009", an escape
    // (0x1b) gives "U+001b" and then, through toUpper, "U+001B".
    return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The kinds with words of their own return from the switch; System and None leave it for the
// table, where errno decides. The saving flag matters only from there on: the texts inside the
// switch are the same for reading and writing.
QString FailureReason(const CWeightsFileFailure& reason, bool saving)
{
    using EKind = CWeightsFileFailure::EKind;
    switch (reason.kind) {
    case EKind::TooShort: {
        // French counts 0 and 1 in the singular ("0 octet"); the translation has its own forms.
        const int size = static_cast<int>(reason.size); // below the expected 8052
        // tr replaces %n with size, then arg fills %1 with the expected length. Without a loaded
        // translation Qt does not choose a plural form, so the source text itself is chosen here:
        // size 1 with 8052 expected gives "il ne fait que 1 octet sur les 8052 attendus".
        return (size < 2 ? FailureText::tr("il ne fait que %n octet sur les %1 attendus", nullptr, size)
                         : FailureText::tr("il ne fait que %n octets sur les %1 attendus", nullptr, size))
            .arg(reason.expected);
    }
    case EKind::NotRegularFile:
        return reason.directory ? FailureText::tr("c'est un dossier, pas un fichier")
                                : FailureText::tr("ce n'est pas un fichier ordinaire");
    case EKind::NotWritable:
        return FailureText::tr("le fichier est protégé en écriture");
    case EKind::System:
    case EKind::None:
        break;
    }
    // The first row with the same errno wins, so a second row for one error would never be
    // reached.
    for (const CSystemReason& row : kSystemReasons) {
        if (row.systemError == reason.systemError)
            return FailureText::tr(saving ? row.writing : row.reading);
    }
    return saving ? FailureText::tr("l'écriture du fichier a échoué") : FailureText::tr("sa lecture a échoué");
}

QString ExamplesFailureReason(const CExamplesFailure& reason, bool saving)
{
    using EKind = CExamplesFailure::EKind;
    // Built before the switch for the kinds that can point at a place in the text; the others
    // leave it out. It ends in a colon and a space, so a reason can be appended directly.
    const QString where = FailureText::tr("ligne %1, colonne %2 : ").arg(reason.line).arg(reason.column);
    switch (reason.kind) {
    case EKind::File:
    case EKind::None:
        return FailureReason(reason.file, saving);
    case EKind::TooLarge:
        return FailureText::tr("il fait %1 octets, plus que les %2 permis").arg(reason.size).arg(kMaxExamplesFileBytes);
    // For a file that has reached the limit, where one more example does not fit; TooManyExamples
    // below is for a file whose content already goes past it, and names the line.
    case EKind::Full:
        return FailureText::tr("il contient déjà les %1 exemples permis ; pour faire de la place, oubliez-en "
                               "(Actions › Gestes…) ou mettez le fichier de côté")
            .arg(kMaxExamples);
    // Here size is what the file would come to with the new example, whereas for TooLarge it is
    // the file's present size.
    case EKind::WouldBeTooLarge:
        return FailureText::tr("l'exemple le porterait à %1 octets, plus que les %2 permis ; pour faire de la place, "
                               "oubliez-en (Actions › Gestes…) ou mettez le fichier de côté")
            .arg(reason.size)
            .arg(kMaxExamplesFileBytes);
    case EKind::TooManyExamples:
        return FailureText::tr("ligne %1 : plus de %2 exemples").arg(reason.line).arg(kMaxExamples);
    case EKind::UnknownName:
        return where + FailureText::tr("nom de geste inconnu « %1 »").arg(QString::fromStdString(reason.name));
    case EKind::NoPoints:
        return where + FailureText::tr("il manque une tabulation et les points après le nom du geste");
    case EKind::BadPoint:
        return where + FailureText::tr("les points s'écrivent x,y (nombres entiers) séparés par des espaces");
    case EKind::OutOfRange:
        return where + FailureText::tr("coordonnée hors des 32 bits");
    case EKind::TooFewPoints:
        return where + FailureText::tr("un exemple demande au moins 2 points");
    case EKind::TooManyPoints:
        return where + FailureText::tr("plus de %1 points").arg(kMaxExamplePoints);
    case EKind::TooManyStrokes:
        return where + FailureText::tr("plus de %1 traits").arg(kMaxGestureStrokes);
    case EKind::EmptyStroke:
        return where + FailureText::tr("un trait entre deux « | » demande au moins 1 point");
    case EKind::NoExample:
        return FailureText::tr("il ne contient aucun exemple");
    // The line number goes in before the name: each arg call searches the result of the one
    // before, so a "%" inside a name inserted first could be taken for a marker.
    case EKind::Changed:
        return FailureText::tr("la ligne %1 n'est plus un exemple de « %2 »")
            .arg(reason.line)
            .arg(QString::fromStdString(reason.name));
    }
    // Reached only by a kind without a case above.
    return FailureReason(reason.file, saving);
}

// Returns a null string when the name has no problem. The text carries no position;
// GestureSetFailureReason puts the line and column in front when the name comes from the set's
// file.
QString NameRefusal(const CGestureNameCheck& check)
{
    switch (check.problem) {
    case ENameProblem::None:
        return QString();
    case ENameProblem::Empty:
        return FailureText::tr("le nom est vide");
    case ENameProblem::TooLong:
        return FailureText::tr("le nom dépasse %1 octets").arg(kMaxGestureNameBytes);
    case ENameProblem::NotUtf8:
        return FailureText::tr("le nom n'est pas de l'UTF-8 valide");
    // The character goes through VisibleCharacter because a tab between quotes would look like a
    // space; it reads "le caractère U+0009 n'est pas permis".
    case ENameProblem::BadCharacter:
        return FailureText::tr("le caractère %1 n'est pas permis : un nom est fait de lettres, de chiffres, "
                               "d'espaces et de « - », « _ », « . »")
            .arg(VisibleCharacter(check.character));
    case ENameProblem::OuterSpace:
        return FailureText::tr("le nom commence ou finit par une espace");
    case ENameProblem::Reserved:
        return FailureText::tr("c'est ce que Tarlo écrit pour un tracé resté sans nom ou qu'il ne peut pas lire");
    case ENameProblem::BuiltInOtherCase:
        return FailureText::tr("c'est le geste « %1 » écrit autrement").arg(QString::fromStdString(check.builtIn));
    case ENameProblem::TooManyMarks:
        return FailureText::tr("une lettre porte au plus %1 signes combinants").arg(kMaxCombiningMarks);
    // For example, an "e" followed by the combining accent U+0301 is not NFC, while the single
    // character U+00E9 is, though both look the same on screen.
    case ENameProblem::NotNfc:
        return FailureText::tr("le nom n'est pas en Unicode NFC : écrivez chaque lettre accentuée d'un seul "
                               "caractère");
    }
    return QString();
}

// Works in two stages: the first switch answers for the file as a whole, and only Parse goes on to
// the second, which words what was found in the text. The position and the name are prepared for
// both, but have a meaning only for the kinds that use them.
QString GestureSetFailureReason(const CGestureSetFailure& reason, bool saving)
{
    using EKind = CGestureSetFailure::EKind;
    const CGestureSetError& parse = reason.parse;
    const QString where = FailureText::tr("ligne %1, colonne %2 : ").arg(parse.line).arg(parse.column);
    const QString name = QString::fromStdString(reason.name);
    switch (reason.kind) {
    case EKind::None:
    case EKind::File:
        return FailureReason(reason.file, saving);
    case EKind::TooLarge:
        return FailureText::tr("il fait %1 octets, plus que les %2 permis")
            .arg(reason.size)
            .arg(kMaxGestureSetFileBytes);
    case EKind::NotInSet:
        return FailureText::tr("aucune ligne ne nomme le geste « %1 »").arg(name);
    case EKind::LastGestures:
        return FailureText::tr("il faut au moins %1 gestes : « %2 » doit rester").arg(kMinGestureCount).arg(name);
    case EKind::Parse:
        break;
    }
    switch (parse.kind) {
    case CGestureSetError::EKind::BadName:
        return where + NameRefusal(parse.name);
    case CGestureSetError::EKind::Duplicate:
        // Two names can count as duplicates without being spelled alike. Both spellings are then
        // shown, since the user would otherwise search the file for a text that is not on the line
        // given.
        if (parse.firstText != parse.text)
            return where + FailureText::tr("« %1 » ressemble à « %2 », nommé ligne %3")
                               .arg(QString::fromStdString(parse.text), QString::fromStdString(parse.firstText))
                               .arg(parse.firstLine);
        return where + FailureText::tr("« %1 » est déjà nommé ligne %2")
                           .arg(QString::fromStdString(parse.text))
                           .arg(parse.firstLine);
    case CGestureSetError::EKind::TooMany:
        return where + FailureText::tr("plus de %1 gestes").arg(kMaxGestureCount);
    // Too few gestures is a matter of the whole set, so the text leaves out the line and column.
    case CGestureSetError::EKind::TooFew:
    case CGestureSetError::EKind::None:
        break;
    }
    const int count = static_cast<int>(parse.count);
    // Singular below 2, as in FailureReason: "0 geste", "1 geste", "2 gestes". tr puts the count
    // in for %n, arg the minimum for %1.
    return (count < 2 ? FailureText::tr("%n geste, il en faut au moins %1", nullptr, count)
                      : FailureText::tr("%n gestes, il en faut au moins %1", nullptr, count))
        .arg(kMinGestureCount);
}

// Takes the whole command failure because the answer may come from either of two members: network
// for faults in the content, reason when the file itself could not be read.
QString NetworkFailureReason(const CCommandFailure& failure)
{
    using EKind = CNetworkFileFailure::EKind;
    const CNetworkFileFailure& network = failure.network;
    switch (network.kind) {
    case EKind::None:
    case EKind::File:
        break;
    case EKind::TooLarge:
        return FailureText::tr("il fait %1 octets, plus que les %2 permis").arg(network.size).arg(kMaxNetworkFileBytes);
    case EKind::Truncated:
        // An expected length of 0 stands for an unknown one and is not shown: size 10 then gives
        // "il est tronqué : 10 octets".
        return network.expected != 0 ? FailureText::tr("il est tronqué : %1 octets sur les %2 attendus")
                                           .arg(network.size)
                                           .arg(network.expected)
                                     : FailureText::tr("il est tronqué : %1 octets").arg(network.size);
    case EKind::TooLong:
        return FailureText::tr("des octets suivent sa fin : %1 octets sur les %2 attendus")
            .arg(network.size)
            .arg(network.expected);
    case EKind::Damaged:
        return FailureText::tr("il est endommagé : sa somme de contrôle ne correspond pas à son contenu");
    case EKind::Version:
        return FailureText::tr("il est de la version %1, ce programme lit les versions %2 et %3")
            .arg(network.version)
            .arg(kNetworkFileVersion)
            .arg(kMultistrokeNetworkFileVersion);
    case EKind::BadLayers:
        return FailureText::tr("ses couches ne sont pas celles d'un réseau de gestes");
    // The line of the name error serves here as the number of the network's output.
    case EKind::BadNames:
        return FailureText::tr("le nom de sa sortie %1 est refusé").arg(network.names.line);
    case EKind::BadStroke:
        return FailureText::tr("son tracé appris n° %1 est invalide").arg(network.index);
    // What index holds depends on the kind: the number of the invalid stroke for BadStroke, but
    // here the count of strokes the file announces.
    case EKind::TooManyStrokes:
        return FailureText::tr("il annonce %1 tracés appris, plus que les %2 permis")
            .arg(network.index)
            .arg(kMaxExamples);
    // Here the announced count is in expected, and index is the stroke in which the file ends.
    case EKind::StrokesCut:
        return FailureText::tr("il annonce %1 tracés appris, mais finit dans le tracé n° %2")
            .arg(network.expected)
            .arg(network.index);
    }
    // The flag is fixed at false because a network file's reasons are asked for only when loading.
    return FailureReason(failure.reason, false);
}

QString SetDiffersText()
{
    return FailureText::tr("gestures.txt diffère du réseau chargé : le prochain apprentissage le suivra");
}

// A command as a text shows it, on one line whatever the width: its spaces do not break, nor
// does a line after its hyphens (a word joiner follows each).
static QString UnbrokenCommand(QString command)
{
    // "tarlo --home" becomes "tarlo", a no-break space, then each hyphen followed by U+2060, then
    // "home". The result is for display only: a shell would not split it at the no-break space.
    command.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    command.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
    return command;
}

QString UntrainedNetworkText()
{
    // The command goes in through %1, so a translation cannot alter its spelling or lose the
    // unbreakable characters.
    return FailureText::tr("? Le réseau n'est pas encore entraîné et ne reconnaît rien : "
                           "Actions › Apprendre du réseau l'entraîne (%1 en entraîne un premier).")
        .arg(UnbrokenCommand(QStringLiteral("tarlo --home")));
}

QString RetrainedText() { return FailureText::tr("Nouveau réseau appris et en service"); }

// The command decides which member of failure is read, so the code that fills in a failure must
// set the member that matches. Save, Teach and Forget ask for the words of writing, the others for
// those of reading.
QString FailureMessage(const CCommandFailure& failure)
{
    using ECommand = CCommandFailure::ECommand;
    const QString path = QString::fromStdString(failure.path);
    switch (failure.command) {
    case ECommand::Save:
        // Path and reason go into one arg call, which replaces both markers in a single pass. With
        // two chained calls, a path containing "%2" would have the reason inserted into it.
        return FailureText::tr("Impossible d'enregistrer le réseau dans %1 : %2")
            .arg(path, FailureReason(failure.reason, true));
    case ECommand::Load:
        return FailureText::tr("Impossible de charger le réseau depuis %1 : %2")
            .arg(path, NetworkFailureReason(failure));
    case ECommand::GestureSet:
        return FailureText::tr("Impossible d'apprendre avec les gestes de %1 : %2")
            .arg(path, GestureSetFailureReason(failure.gestureSet, false));
    case ECommand::Train:
        // A new gesture without examples comes before any examples failure, and its message names
        // the gesture instead of the file.
        if (!failure.untaughtGesture.empty())
            return FailureText::tr("Impossible d'apprendre : le nouveau geste « %1 » n'a aucun exemple")
                .arg(QString::fromStdString(failure.untaughtGesture));
        return FailureText::tr("Impossible d'apprendre avec les exemples de %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, false));
    case ECommand::Teach:
        return FailureText::tr("Impossible d'ajouter l'exemple à %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, true));
    case ECommand::Forget:
        return FailureText::tr("Impossible d'oublier le dernier exemple de %1 : %2")
            .arg(path, ExamplesFailureReason(failure.examples, true));
    }
    // A command without a case above leaves just the path as the message.
    return path;
}

QString BusJoinReason(int systemError, const std::string& libraryText)
{
    switch (systemError) {
    case EADDRINUSE:
        return FailureText::tr("son adresse est déjà prise par un autre programme");
    case EADDRNOTAVAIL:
        return FailureText::tr("cette adresse n'existe pas sur cette machine");
    case EACCES:
    case EPERM:
        return FailureText::tr("l'accès à cette adresse n'est pas permis");
    case ENETUNREACH:
    case ENETDOWN:
        return FailureText::tr("le réseau n'est pas joignable");
    // Also takes 0, when no errno was given. The library's text is shown as it came, without
    // translation.
    default:
        return QString::fromStdString(libraryText);
    }
}

QString NonFiniteWeightsMessage(const QString& path)
{
    return FailureText::tr("%1 contient des poids non finis").arg(path);
}

} // namespace tarlo
