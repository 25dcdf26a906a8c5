// The window's words for a network command that failed, and for weights that load but cannot
// serve: French, for the message box. The view reports these as data (view/CommandFailure.h, its
// signals); this is the one place that words them.
#pragma once

#include "view/CommandFailure.h"

#include <QString>

#include <string>

namespace tarlo {

// Why the file could not be read (saving false) or written (saving true), e.g.
// "le fichier n'existe pas" or "il ne fait que 8051 octets sur les 8052 attendus".
QString FailureReason(const CWeightsFileFailure& reason, bool saving);

// Why the examples file could not be read or changed, e.g. "ligne 3, colonne 7 : nom de geste
// inconnu « cercle »"; for a file that failed, FailureReason's words.
QString ExamplesFailureReason(const CExamplesFailure& reason, bool saving);

// Why a name cannot be a gesture's, e.g. "c'est le geste « circle » écrit autrement": what the
// "Nouveau geste" dialog and a refused gestures.txt say.
QString NameRefusal(const CGestureNameCheck& check);

// Why gestures.txt could not be read or changed, e.g. "ligne 3, colonne 7 : ..."; for a file that
// failed, FailureReason's words.
QString GestureSetFailureReason(const CGestureSetFailure& reason, bool saving);

// Why a network file could not be loaded: FailureReason's words for a file that failed, and
// those of a self-describing file that is damaged, truncated or foreign.
QString NetworkFailureReason(const CCommandFailure& failure);

// The one line the window shows when gestures.txt and the loaded network name different sets.
QString SetDiffersText();
// What the window shows for a stroke while the network was never trained nor loaded: it names
// nothing, and how to train one.
QString UntrainedNetworkText();
// The line the view adds once a network trained in the background after teaching is in use.
QString RetrainedText();

// The whole message: "Impossible de charger le réseau depuis PATH : REASON" for a load,
// "Impossible d'enregistrer le réseau dans PATH : REASON" for a save, "Impossible d'apprendre
// avec les exemples de PATH : REASON" for training, "Impossible d'ajouter l'exemple à PATH :
// REASON" for teaching and "Impossible d'oublier le dernier exemple de PATH : REASON".
QString FailureMessage(const CCommandFailure& failure);

// Why the bus could not be joined, for the box: the usual system reasons (address in use, no such
// address, permission, network unreachable) in French, any other as the bus library's own text.
// systemError: the errno behind the failure, 0 when none was given.
QString BusJoinReason(int systemError, const std::string& libraryText);

// The warning for a weights file holding NaN or infinite weights: "PATH contient des poids non finis".
QString NonFiniteWeightsMessage(const QString& path);

} // namespace tarlo
