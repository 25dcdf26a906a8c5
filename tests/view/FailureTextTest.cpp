// The French words of a failed load or save, reason by reason, as the window's box shows them.
#include "view/FailureText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarlo {
namespace {

using EKind = CWeightsFileFailure::EKind;

// Builds a failure that carries an errno value. The errno goes in as a symbolic constant, so the
// rows do not depend on the numbers a platform gives them. It serves the load and save rows, and
// also stands as the inner file failure of an examples failure further down.
CWeightsFileFailure System(int code)
{
    CWeightsFileFailure failure;
    failure.kind = EKind::System;
    failure.systemError = code;
    return failure;
}

// Builds a failure found by looking at the file rather than reported by an errno. The defaults let
// a row give only what its wording depends on: NotWritable passes neither a directory flag nor a
// size.
CWeightsFileFailure Kind(EKind kind, bool directory = false, unsigned long long size = 0)
{
    CWeightsFileFailure failure;
    failure.kind = kind;
    failure.directory = directory;
    failure.size = size;
    // The expected rows spell this number out, so the two must change together: a size of 8051 has
    // to read "8051 octets sur les 8052 attendus".
    failure.expected = 8052;
    return failure;
}

TEST(FailureText, EveryReasonHasItsWordsForLoadAndSave)
{
    // Each row holds one reason and both wordings, even where they are equal, so a change to one
    // side alone shows up. Sizes 0 and 1 take the singular "octet" and 8051 the plural. A
    // directory comes twice because it can be known in two ways, by the flag or by EISDIR, and
    // both must read the same.
    const struct {
        const char* why;
        CWeightsFileFailure reason;
        const char* load;
        const char* save;
    } rows[] = {
        {"missing", System(ENOENT), "le fichier n'existe pas", "son dossier n'existe pas"},
        {"short", Kind(EKind::TooShort, false, 8051), "il ne fait que 8051 octets sur les 8052 attendus",
         "il ne fait que 8051 octets sur les 8052 attendus"},
        {"empty", Kind(EKind::TooShort, false, 0), "il ne fait que 0 octet sur les 8052 attendus",
         "il ne fait que 0 octet sur les 8052 attendus"},
        {"one byte: singular too", Kind(EKind::TooShort, false, 1), "il ne fait que 1 octet sur les 8052 attendus",
         "il ne fait que 1 octet sur les 8052 attendus"},
        {"a directory, seen by its type", Kind(EKind::NotRegularFile, true), "c'est un dossier, pas un fichier",
         "c'est un dossier, pas un fichier"},
        {"a directory, by the system", System(EISDIR), "c'est un dossier, pas un fichier",
         "c'est un dossier, pas un fichier"},
        {"another kind of file (a FIFO)", Kind(EKind::NotRegularFile, false), "ce n'est pas un fichier ordinaire",
         "ce n'est pas un fichier ordinaire"},
        {"a read-only file", Kind(EKind::NotWritable), "le fichier est protégé en écriture",
         "le fichier est protégé en écriture"},
        {"permission", System(EACCES), "sa lecture n'est pas permise", "l'écriture n'est pas permise dans son dossier"},
        {"operation not permitted", System(EPERM), "sa lecture n'est pas permise",
         "l'écriture n'est pas permise dans son dossier"},
        {"read-only disk", System(EROFS), "le disque est en lecture seule", "le disque est en lecture seule"},
        {"disk full", System(ENOSPC), "le disque est plein", "le disque est plein"},
        {"quota", System(EDQUOT), "le disque est plein", "le disque est plein"},
        {"not a directory", System(ENOTDIR), "son chemin passe par un fichier qui n'est pas un dossier",
         "son chemin passe par un fichier qui n'est pas un dossier"},
        {"a loop of symbolic links", System(ELOOP), "son chemin passe par trop de liens symboliques (une boucle ?)",
         "son chemin passe par trop de liens symboliques (une boucle ?)"},
        {"a path too long", System(ENAMETOOLONG), "son chemin est trop long", "son chemin est trop long"},
        {"the rest: an input/output error", System(EIO), "sa lecture a échoué", "l'écriture du fichier a échoué"},
        {"the rest: a file too large", System(EFBIG), "sa lecture a échoué", "l'écriture du fichier a échoué"},
        {"the rest: no reason given", CWeightsFileFailure{}, "sa lecture a échoué", "l'écriture du fichier a échoué"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // The second argument picks the wording: false for a load, true for a save. ENOENT shows
        // why it matters: a load lacks the file itself, while a save would create the file, so
        // what is missing is its folder.
        EXPECT_EQ(FailureReason(row.reason, false).toStdString(), row.load);
        EXPECT_EQ(FailureReason(row.reason, true).toStdString(), row.save);
    }
}

TEST(FailureText, TheMessageNamesTheCommandTheFullPathAndTheReason)
{
    CCommandFailure failure;
    // The accented letter checks that the path comes through the QString unharmed: toStdString
    // gives UTF-8, and the comparison is byte for byte.
    failure.path = "/home/léa/Gestes/test.dat";
    failure.reason = System(ENOENT);
    failure.command = CCommandFailure::ECommand::Load;
    EXPECT_EQ(FailureMessage(failure).toStdString(),
              "Impossible de charger le réseau depuis /home/léa/Gestes/test.dat : le fichier n'existe pas");
    // Only the command changes between the two checks, so both the opening words and the switch
    // from "le fichier" to "son dossier" must come from it.
    failure.command = CCommandFailure::ECommand::Save;
    EXPECT_EQ(FailureMessage(failure).toStdString(),
              "Impossible d'enregistrer le réseau dans /home/léa/Gestes/test.dat : son dossier n'existe pas");
    EXPECT_EQ(NonFiniteWeightsMessage(QString::fromStdString(failure.path)).toStdString(),
              "/home/léa/Gestes/test.dat contient des poids non finis");
}

// The examples file's reasons, line and column first where a line is at fault.
TEST(FailureText, EveryExamplesReasonHasItsWords)
{
    using EExamples = CExamplesFailure::EKind;
    // Sets what the position and name rows need. Failures that also carry a size or an inner file
    // failure are completed one by one below. A line or column of 0 stands for none: (10002, 0)
    // reads "ligne 10002 :" without a column, and (0, 0) shows no position.
    const auto at = [](EExamples kind, long line, long column, std::string name = "") {
        CExamplesFailure failure;
        failure.kind = kind;
        failure.line = line;
        failure.column = column;
        failure.name = std::move(name);
        return failure;
    };
    CExamplesFailure full = at(EExamples::File, 0, 0);
    // For the File kind the words come from this inner failure, through the same reasons as a
    // weights file: ENOSPC reads "le disque est plein".
    full.file = System(ENOSPC);
    CExamplesFailure large = at(EExamples::TooLarge, 0, 0);
    large.size = 140000000;
    CExamplesFailure wouldBeLarge = at(EExamples::WouldBeTooLarge, 0, 0);
    // 72 bytes over the limit of 134217728. The message must give the size the file would reach,
    // not its present one.
    wouldBeLarge.size = 134217800;
    const struct {
        CExamplesFailure reason;
        const char* words;
    } rows[] = {
        {full, "le disque est plein"},
        {large, "il fait 140000000 octets, plus que les 134217728 permis"},
        {at(EExamples::TooManyExamples, 10002, 0), "ligne 10002 : plus de 10000 exemples"},
        {at(EExamples::Full, 0, 0), "il contient déjà les 10000 exemples permis ; pour faire de la place, oubliez-en "
                                    "(Actions › Gestes…) ou mettez le fichier de côté"},
        {wouldBeLarge, "l'exemple le porterait à 134217800 octets, plus que les 134217728 permis ; pour faire de la "
                       "place, oubliez-en (Actions › Gestes…) ou mettez le fichier de côté"},
        {at(EExamples::UnknownName, 3, 1, "cercle"), "ligne 3, colonne 1 : nom de geste inconnu « cercle »"},
        {at(EExamples::NoPoints, 1, 7),
         "ligne 1, colonne 7 : il manque une tabulation et les points après le nom du geste"},
        {at(EExamples::BadPoint, 2, 14),
         "ligne 2, colonne 14 : les points s'écrivent x,y (nombres entiers) séparés par des espaces"},
        {at(EExamples::OutOfRange, 2, 12), "ligne 2, colonne 12 : coordonnée hors des 32 bits"},
        {at(EExamples::TooFewPoints, 4, 11), "ligne 4, colonne 11 : un exemple demande au moins 2 points"},
        {at(EExamples::TooManyPoints, 1, 9000), "ligne 1, colonne 9000 : plus de 1000 points"},
        {at(EExamples::NoExample, 0, 0), "il ne contient aucun exemple"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        // The words are their own trace label here, as each row's text is different.
        EXPECT_EQ(ExamplesFailureReason(row.reason, true).toStdString(), row.words);
    }

    CCommandFailure failure;
    failure.path = "/home/léa/examples.txt";
    // Takes the disk-full row by its position, so that row must stay first: the three messages
    // below all end in its words.
    failure.examples = rows[0].reason;
    const struct {
        CCommandFailure::ECommand command;
        const char* message;
    } commands[] = {
        {CCommandFailure::ECommand::Train,
         "Impossible d'apprendre avec les exemples de /home/léa/examples.txt : le disque est plein"},
        {CCommandFailure::ECommand::Teach,
         "Impossible d'ajouter l'exemple à /home/léa/examples.txt : le disque est plein"},
        {CCommandFailure::ECommand::Forget,
         "Impossible d'oublier le dernier exemple de /home/léa/examples.txt : le disque est plein"},
    };
    for (const auto& row : commands) {
        failure.command = row.command;
        EXPECT_EQ(FailureMessage(failure).toStdString(), row.message);
    }
}

// The usual reasons a bus cannot be joined are worded in French; any other keeps the bus
// library's text, which says more than a general French word would.
TEST(FailureText, TheUsualBusJoinReasonsAreFrenchTheOthersTheLibrarys)
{
    // The same library text goes in with every errno. A French row therefore shows that the text
    // was replaced, and its odd ending makes it plain when it was kept, as for EMFILE, a real
    // errno without French words here, and for 0, no errno at all.
    const std::string library = "cannot bind UDP port 2010: Some rare reason";
    const struct {
        int systemError;
        const char* expected;
    } rows[] = {
        {EADDRINUSE, "son adresse est déjà prise par un autre programme"},
        {EADDRNOTAVAIL, "cette adresse n'existe pas sur cette machine"},
        {EACCES, "l'accès à cette adresse n'est pas permis"},
        {ENETUNREACH, "le réseau n'est pas joignable"},
        {EMFILE, "cannot bind UDP port 2010: Some rare reason"},
        {0, "cannot bind UDP port 2010: Some rare reason"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.systemError);
        EXPECT_EQ(BusJoinReason(row.systemError, library).toStdString(), row.expected);
    }
}

} // namespace
} // namespace tarlo
