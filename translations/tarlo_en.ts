<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>FailureText</name>
    <message>
        <source>le fichier n&apos;existe pas</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>son dossier n&apos;existe pas</source>
        <translation>its folder does not exist</translation>
    </message>
    <message>
        <source>c&apos;est un dossier, pas un fichier</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>son chemin passe par un fichier qui n&apos;est pas un dossier</source>
        <translation>its path goes through a file that is not a folder</translation>
    </message>
    <message>
        <source>sa lecture n&apos;est pas permise</source>
        <translation>reading it is not permitted</translation>
    </message>
    <message>
        <source>l&apos;écriture n&apos;est pas permise dans son dossier</source>
        <translation>writing is not permitted in its folder</translation>
    </message>
    <message>
        <source>le disque est en lecture seule</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>le disque est plein</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>son chemin passe par trop de liens symboliques (une boucle ?)</source>
        <translation>its path goes through too many symbolic links (a loop?)</translation>
    </message>
    <message>
        <source>son chemin est trop long</source>
        <translation>its path is too long</translation>
    </message>
    <message numerus="yes">
        <source>il ne fait que %n octet sur les %1 attendus</source>
        <translation>
            <numerusform>it holds only %n byte of the %1 expected</numerusform>
            <numerusform>it holds only %n bytes of the %1 expected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>il ne fait que %n octets sur les %1 attendus</source>
        <translation>
            <numerusform>it holds only %n byte of the %1 expected</numerusform>
            <numerusform>it holds only %n bytes of the %1 expected</numerusform>
        </translation>
    </message>
    <message>
        <source>ce n&apos;est pas un fichier ordinaire</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>le fichier est protégé en écriture</source>
        <translation>the file is write-protected</translation>
    </message>
    <message>
        <source>l&apos;écriture du fichier a échoué</source>
        <translation>writing the file failed</translation>
    </message>
    <message>
        <source>sa lecture a échoué</source>
        <translation>reading it failed</translation>
    </message>
    <message>
        <source>ligne %1, colonne %2 : </source>
        <translation>line %1, column %2: </translation>
    </message>
    <message>
        <source>il fait %1 octets, plus que les %2 permis</source>
        <translation>it holds %1 bytes, more than the %2 allowed</translation>
    </message>
    <message>
        <source>ligne %1 : plus de %2 exemples</source>
        <translation>line %1: more than %2 examples</translation>
    </message>
    <message>
        <source>nom de geste inconnu « %1 »</source>
        <translation>unknown gesture name “%1”</translation>
    </message>
    <message>
        <source>il manque une tabulation et les points après le nom du geste</source>
        <translation>a tab and the points are missing after the gesture name</translation>
    </message>
    <message>
        <source>les points s&apos;écrivent x,y (nombres entiers) séparés par des espaces</source>
        <translation>points are written x,y (whole numbers) separated by spaces</translation>
    </message>
    <message>
        <source>coordonnée hors des 32 bits</source>
        <translation>coordinate beyond 32 bits</translation>
    </message>
    <message>
        <source>un exemple demande au moins 2 points</source>
        <translation>an example needs at least 2 points</translation>
    </message>
    <message>
        <source>plus de %1 points</source>
        <translation>more than %1 points</translation>
    </message>
    <message>
        <source>plus de %1 traits</source>
        <translation>more than %1 strokes</translation>
    </message>
    <message>
        <source>un trait entre deux « | » demande au moins 1 point</source>
        <translation>a stroke between &apos;|&apos; needs at least 1 point</translation>
    </message>
    <message>
        <source>il ne contient aucun exemple</source>
        <translation>it holds no example</translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer le réseau dans %1 : %2</source>
        <translation>Cannot save the network to %1: %2</translation>
    </message>
    <message>
        <source>Impossible de charger le réseau depuis %1 : %2</source>
        <translation>Cannot load the network from %1: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;apprendre avec les exemples de %1 : %2</source>
        <translation>Cannot train with the examples of %1: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;ajouter l&apos;exemple à %1 : %2</source>
        <translation>Cannot add the example to %1: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;oublier le dernier exemple de %1 : %2</source>
        <translation>Cannot forget the last example of %1: %2</translation>
    </message>
    <message>
        <source>son adresse est déjà prise par un autre programme</source>
        <translation>its address is already taken by another program</translation>
    </message>
    <message>
        <source>cette adresse n&apos;existe pas sur cette machine</source>
        <translation>this address does not exist on this machine</translation>
    </message>
    <message>
        <source>l&apos;accès à cette adresse n&apos;est pas permis</source>
        <translation>access to this address is not permitted</translation>
    </message>
    <message>
        <source>le réseau n&apos;est pas joignable</source>
        <translation>the network is unreachable</translation>
    </message>
    <message>
        <source>%1 contient des poids non finis</source>
        <translation>%1 holds weights that are not finite</translation>
    </message>
    <message>
        <source>la ligne %1 n&apos;est plus un exemple de « %2 »</source>
        <translation>line %1 is no longer an example of “%2”</translation>
    </message>
    <message>
        <source>le nom est vide</source>
        <translation>the name is empty</translation>
    </message>
    <message>
        <source>le nom dépasse %1 octets</source>
        <translation>the name is longer than %1 bytes</translation>
    </message>
    <message>
        <source>le nom n&apos;est pas de l&apos;UTF-8 valide</source>
        <translation>the name is not valid UTF-8</translation>
    </message>
    <message>
        <source>le nom commence ou finit par une espace</source>
        <translation>the name starts or ends with a space</translation>
    </message>
    <message>
        <source>c&apos;est ce que Tarlo écrit pour un tracé resté sans nom ou qu&apos;il ne peut pas lire</source>
        <translation>it is what Tarlo writes for a stroke left unnamed or one it cannot read</translation>
    </message>
    <message>
        <source>c&apos;est le geste « %1 » écrit autrement</source>
        <translation>it is the gesture “%1” written in another case</translation>
    </message>
    <message>
        <source>une lettre porte au plus %1 signes combinants</source>
        <translation>a letter carries at most %1 combining marks</translation>
    </message>
    <message>
        <source>le nom n&apos;est pas en Unicode NFC : écrivez chaque lettre accentuée d&apos;un seul caractère</source>
        <translation>the name is not in Unicode NFC: write each accented letter as one character</translation>
    </message>
    <message>
        <source>aucune ligne ne nomme le geste « %1 »</source>
        <translation>no line names the gesture “%1”</translation>
    </message>
    <message>
        <source>il faut au moins %1 gestes : « %2 » doit rester</source>
        <translation>at least %1 gestures are needed: “%2” must stay</translation>
    </message>
    <message>
        <source>« %1 » est déjà nommé ligne %2</source>
        <translation>“%1” is named already on line %2</translation>
    </message>
    <message>
        <source>« %1 » ressemble à « %2 », nommé ligne %3</source>
        <translation>“%1” looks the same as “%2”, named on line %3</translation>
    </message>
    <message>
        <source>plus de %1 gestes</source>
        <translation>more than %1 gestures</translation>
    </message>
    <message numerus="yes">
        <source>%n geste, il en faut au moins %1</source>
        <translation>
            <numerusform>%n gesture, at least %1 are needed</numerusform>
            <numerusform>%n gestures, at least %1 are needed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n gestes, il en faut au moins %1</source>
        <translation>
            <numerusform>%n gesture, at least %1 are needed</numerusform>
            <numerusform>%n gestures, at least %1 are needed</numerusform>
        </translation>
    </message>
    <message>
        <source>il est tronqué : %1 octets sur les %2 attendus</source>
        <translation>it is cut short: %1 bytes of the %2 expected</translation>
    </message>
    <message>
        <source>il est tronqué : %1 octets</source>
        <translation>it is cut short: %1 bytes</translation>
    </message>
    <message>
        <source>des octets suivent sa fin : %1 octets sur les %2 attendus</source>
        <translation>bytes follow its end: %1 bytes, %2 expected</translation>
    </message>
    <message>
        <source>il est endommagé : sa somme de contrôle ne correspond pas à son contenu</source>
        <translation>it is damaged: its checksum does not match its contents</translation>
    </message>
    <message>
        <source>il est de la version %1, ce programme lit les versions %2 et %3</source>
        <translation>it is of version %1, this program reads versions %2 and %3</translation>
    </message>
    <message>
        <source>ses couches ne sont pas celles d&apos;un réseau de gestes</source>
        <translation>its layers are not those of a gesture network</translation>
    </message>
    <message>
        <source>le nom de sa sortie %1 est refusé</source>
        <translation>the name of its output %1 is refused</translation>
    </message>
    <message>
        <source>son tracé appris n° %1 est invalide</source>
        <translation>its taught stroke number %1 is invalid</translation>
    </message>
    <message>
        <source>il annonce %1 tracés appris, plus que les %2 permis</source>
        <translation>it declares %1 taught strokes, more than the %2 allowed</translation>
    </message>
    <message>
        <source>il annonce %1 tracés appris, mais finit dans le tracé n° %2</source>
        <translation>it declares %1 taught strokes, but ends inside stroke %2</translation>
    </message>
    <message>
        <source>gestures.txt diffère du réseau chargé : le prochain apprentissage le suivra</source>
        <translation>gestures.txt differs from the loaded network: the next training follows it</translation>
    </message>
    <message>
        <source>? Le réseau n&apos;est pas encore entraîné et ne reconnaît rien : Actions › Apprendre du réseau l&apos;entraîne (%1 en entraîne un premier).</source>
        <translation>? The network is not trained yet and recognises nothing: Actions › Train the network trains it (%1 trains a first one).</translation>
    </message>
    <message>
        <source>Nouveau réseau appris et en service</source>
        <translation>New network trained and in use</translation>
    </message>
    <message>
        <source>Impossible d&apos;apprendre avec les gestes de %1 : %2</source>
        <translation>Cannot train with the gestures of %1: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;apprendre : le nouveau geste « %1 » n&apos;a aucun exemple</source>
        <translation>Cannot train: the new gesture “%1” has no example</translation>
    </message>
    <message>
        <source>il contient déjà les %1 exemples permis ; pour faire de la place, oubliez-en (Actions › Gestes…) ou mettez le fichier de côté</source>
        <translation>it already holds the %1 examples allowed; to make room, forget some (Actions › Gestures…) or put the file aside</translation>
    </message>
    <message>
        <source>l&apos;exemple le porterait à %1 octets, plus que les %2 permis ; pour faire de la place, oubliez-en (Actions › Gestes…) ou mettez le fichier de côté</source>
        <translation>the example would bring it to %1 bytes, more than the %2 allowed; to make room, forget some (Actions › Gestures…) or put the file aside</translation>
    </message>
    <message>
        <source>« %1 »</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>le caractère %1 n&apos;est pas permis : un nom est fait de lettres, de chiffres, d&apos;espaces et de « - », « _ », « . »</source>
        <translation>the character %1 is not allowed: a name is made of letters, digits, spaces and “-”, “_”, “.”</translation>
    </message>
</context>
<context>
    <name>tarlo::CAboutDlg</name>
    <message>
        <source>A propos de Tarlo</source>
        <translation>About Tarlo</translation>
    </message>
    <message>
        <source>Tarlo v. %1</source>
        <translation>Tarlo v. %1</translation>
    </message>
    <message>
        <source>Reconnaissance de gestes à la souris</source>
        <translation>Gesture recognition with the mouse</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ses fichiers sont dans son dossier %1 (--home).</source>
        <translation>Its files are in its own folder, %1 (--home).</translation>
    </message>
    <message>
        <source>Ses fichiers sont dans le dossier de travail %1.</source>
        <translation>Its files are in the working folder, %1.</translation>
    </message>
</context>
<context>
    <name>tarlo::CGestureGallery</name>
    <message>
        <source>Gestes</source>
        <translation>Gestures</translation>
    </message>
    <message>
        <source>&amp;Traits par geste :</source>
        <translation>&amp;Strokes per gesture:</translation>
    </message>
    <message>
        <source>&amp;Enseigner…</source>
        <translation>&amp;Teach…</translation>
    </message>
    <message>
        <source>&amp;Fermer</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Impossible de lire la liste de gestes %1 : %2</source>
        <translation>Cannot read the gesture list %1: %2</translation>
    </message>
    <message>
        <source>Impossible de lire les exemples de %1 : %2</source>
        <translation>Cannot read the examples of %1: %2</translation>
    </message>
    <message>
        <source>Gestes intégrés hors du jeu (cliquer pour en remettre un) :</source>
        <translation>Built-in gestures left out of the set (click one to put it back):</translation>
    </message>
    <message>
        <source>À enseigner</source>
        <translation>To teach</translation>
    </message>
    <message numerus="yes">
        <source>%n exemple</source>
        <translation>
            <numerusform>%n example</numerusform>
            <numerusform>%n examples</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n exemples</source>
        <translation>
            <numerusform>%n example</numerusform>
            <numerusform>%n examples</numerusform>
        </translation>
    </message>
    <message>
        <source>Geste nouveau : il n&apos;apprend que de ses exemples</source>
        <translation>New gesture: it learns from its examples only</translation>
    </message>
    <message>
        <source>Exemple de la ligne %1 de %2</source>
        <translation>Example of line %1 of %2</translation>
    </message>
    <message>
        <source>&amp;Retirer cet exemple</source>
        <translation>&amp;Remove this example</translation>
    </message>
    <message>
        <source>Retirer du jeu</source>
        <translation>Leave out of the set</translation>
    </message>
    <message>
        <source>Le geste n&apos;est plus nommé ; ses exemples restent, pour quand il reviendra</source>
        <translation>The gesture is no longer named; its examples stay, for when it comes back</translation>
    </message>
    <message>
        <source>Supprimer…</source>
        <translation>Remove…</translation>
    </message>
    <message>
        <source>Remettre « %1 » dans le jeu</source>
        <translation>Put “%1” back into the set</translation>
    </message>
    <message>
        <source>Impossible de retirer l&apos;exemple de %1 : %2</source>
        <translation>Cannot remove the example from %1: %2</translation>
    </message>
    <message>
        <source>Supprimer le geste « %1 » ?</source>
        <translation>Remove the gesture “%1”?</translation>
    </message>
    <message>
        <source>Supprimer le geste « %1 » et son exemple ?</source>
        <translation>Remove the gesture “%1” and its example?</translation>
    </message>
    <message numerus="yes">
        <source>Supprimer le geste « %1 » et ses %n exemples ?</source>
        <translation>
            <numerusform>Remove the gesture “%1” and its %n example?</numerusform>
            <numerusform>Remove the gesture “%1” and its %n examples?</numerusform>
        </translation>
    </message>
    <message>
        <source>Supprimer un geste</source>
        <translation>Remove a gesture</translation>
    </message>
    <message>
        <source>&amp;Supprimer</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Impossible de retirer les exemples de %1 : %2</source>
        <translation>Cannot remove the examples from %1: %2</translation>
    </message>
    <message>
        <source>Impossible de changer la liste de gestes %1 : %2</source>
        <translation>Cannot change the gesture list %1: %2</translation>
    </message>
    <message>
        <source>Enseigne les gestes cochés, un à un</source>
        <translation>Teaches the ticked gestures, one by one</translation>
    </message>
    <message>
        <source>Cochez les gestes à enseigner.</source>
        <translation>Tick the gestures to teach.</translation>
    </message>
</context>
<context>
    <name>tarlo::CGuidedTeaching</name>
    <message>
        <source>Enseigner</source>
        <translation>Teach</translation>
    </message>
    <message>
        <source>&amp;Terminer</source>
        <translation>&amp;Finish</translation>
    </message>
    <message>
        <source>Geste %1 sur %2 : dessinez-le à droite, trait %3 sur %4.</source>
        <translation>Gesture %1 of %2: draw it on the right, stroke %3 of %4.</translation>
    </message>
    <message numerus="yes">
        <source>%n exemple enseigné.</source>
        <translation>
            <numerusform>%n example taught.</numerusform>
            <numerusform>%n examples taught.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n exemples enseignés.</source>
        <translation>
            <numerusform>%n example taught.</numerusform>
            <numerusform>%n examples taught.</numerusform>
        </translation>
    </message>
    <message>
        <source>Apprendre du réseau avec eux et le sauvegarder maintenant ?</source>
        <translation>Train the network with them and save it now?</translation>
    </message>
    <message>
        <source>&amp;Apprendre et sauvegarder</source>
        <translation>&amp;Train and save</translation>
    </message>
    <message>
        <source>&amp;Plus tard</source>
        <translation>&amp;Later</translation>
    </message>
    <message>
        <source>Pas encore d&apos;exemple : dessinez-le comme vous voulez le faire.</source>
        <translation>No example yet: draw it the way you want to draw it.</translation>
    </message>
    <message>
        <source>&amp;Garder</source>
        <translation>&amp;Keep</translation>
    </message>
    <message>
        <source>Re&amp;dessiner</source>
        <translation>&amp;Draw again</translation>
    </message>
    <message>
        <source>&amp;Refaire</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>Reprend le dernier trait, pour le dessiner à nouveau</source>
        <translation>Takes back the last stroke, to draw it again</translation>
    </message>
    <message>
        <source>&amp;Passer</source>
        <translation>&amp;Skip</translation>
    </message>
    <message>
        <source>Passe au geste suivant</source>
        <translation>Goes on to the next gesture</translation>
    </message>
    <message>
        <source>Apprentissage du réseau avec les exemples, puis sauvegarde…</source>
        <translation>Training the network with the examples, then saving it…</translation>
    </message>
    <message>
        <source>Ce trait ressemble à « %1 » : le garder pour « %2 » ?</source>
        <translation>This stroke looks like “%1”: keep it for “%2”?</translation>
    </message>
    <message>
        <source>&amp;Valider le geste</source>
        <translation>&amp;Accept gesture</translation>
    </message>
    <message>
        <source>Les traits dessinés sont l&apos;exemple (Entrée)</source>
        <translation>The strokes drawn are the example (Enter)</translation>
    </message>
    <message>
        <source>Geste %1 sur %2 : dessinez tous ses traits à droite, exemple %3 sur %4. Il est pris dès qu&apos;il est complet, %5 s après le dernier trait, ou avec « Valider le geste » (Entrée).</source>
        <translation>Gesture %1 of %2: draw all its strokes on the right, example %3 of %4. It is taken as soon as it is complete, %5 s after the last stroke, or with “Accept gesture” (Enter).</translation>
    </message>
    <message>
        <source>Reprend les traits de l&apos;exemple en cours, ou le dernier exemple et tous ses traits, pour le dessiner à nouveau</source>
        <translation>Takes back the strokes of the example in progress, or the last example with all its strokes, to draw it again</translation>
    </message>
    <message>
        <source>Ce geste ressemble à « %1 » : le garder pour « %2 » ?</source>
        <translation>This gesture looks like “%1”: keep it for “%2”?</translation>
    </message>
</context>
<context>
    <name>tarlo::CMainFrame</name>
    <message>
        <source>Entraîner un premier réseau à sa place ? Le fichier illisible est gardé à côté, sous un autre nom.</source>
        <translation>Train a first network in its place? The unreadable file is kept beside it, under another name.</translation>
    </message>
    <message>
        <source>Impossible d&apos;entraîner un premier réseau : %1</source>
        <translation>Cannot train a first network: %1</translation>
    </message>
    <message>
        <source>Tarlo</source>
        <translation>Tarlo</translation>
    </message>
    <message>
        <source>Ac&amp;tions</source>
        <translation>Ac&amp;tions</translation>
    </message>
    <message>
        <source>&amp;Créer un réseau</source>
        <translation>&amp;Create a network</translation>
    </message>
    <message>
        <source>&amp;Apprendre du réseau</source>
        <translation>&amp;Train the network</translation>
    </message>
    <message>
        <source>&amp;Sauvegarder le réseau</source>
        <translation>&amp;Save the network</translation>
    </message>
    <message>
        <source>&amp;Quitter</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>&amp;A propos de Tarlo...</source>
        <translation>&amp;About Tarlo…</translation>
    </message>
    <message>
        <source>&amp;Gestes…</source>
        <translation>&amp;Gestures…</translation>
    </message>
    <message>
        <source>C&amp;harger un  réseau</source>
        <translation>&amp;Load a network</translation>
    </message>
</context>
<context>
    <name>tarlo::CNewGestureDlg</name>
    <message>
        <source>Nouveau geste</source>
        <translation>New gesture</translation>
    </message>
    <message>
        <source>Nom du &amp;geste :</source>
        <translation>Gesture &amp;name:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ce nom ne convient pas : %1.</source>
        <translation>This name cannot be used: %1.</translation>
    </message>
    <message>
        <source>« %1 » est déjà un geste du jeu.</source>
        <translation>“%1” is already a gesture of the set.</translation>
    </message>
    <message>
        <source>le nom dépasse %1 caractères</source>
        <translation>the name is longer than %1 characters</translation>
    </message>
    <message>
        <source>le nom dépasse %1 octets (une lettre accentuée en compte 2, d&apos;autres 3 ou 4)</source>
        <translation>the name is longer than %1 bytes (an accented letter counts 2, others 3 or 4)</translation>
    </message>
    <message>
        <source>Le jeu compte déjà %1 gestes, le plus qu&apos;il puisse en tenir.</source>
        <translation>The set already holds %1 gestures, the most it can hold.</translation>
    </message>
</context>
<context>
    <name>tarlo::CTarloApp</name>
    <message>
        <source>Reconnaisseur de Geste</source>
        <translation>Gesture Recognizer</translation>
    </message>
    <message>
        <source>Tarlo</source>
        <translation>Tarlo</translation>
    </message>
    <message>
        <source>Impossible de rejoindre le bus %1 : %2</source>
        <translation>Cannot join the bus %1: %2</translation>
    </message>
    <message>
        <source>le bouton gauche</source>
        <translation>the left button</translation>
    </message>
    <message>
        <source>le bouton du milieu</source>
        <translation>the middle button</translation>
    </message>
    <message>
        <source>le bouton droit</source>
        <translation>the right button</translation>
    </message>
    <message>
        <source>la molette vers le haut</source>
        <translation>the wheel turned up</translation>
    </message>
    <message>
        <source>la molette vers le bas</source>
        <translation>the wheel turned down</translation>
    </message>
    <message>
        <source>la molette vers la gauche</source>
        <translation>the wheel pushed left</translation>
    </message>
    <message>
        <source>la molette vers la droite</source>
        <translation>the wheel pushed right</translation>
    </message>
    <message>
        <source>le bouton précédent</source>
        <translation>the back button</translation>
    </message>
    <message>
        <source>le bouton suivant</source>
        <translation>the forward button</translation>
    </message>
    <message>
        <source>le bouton %1</source>
        <translation>button %1</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Maj</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>l&apos;écran X ne s&apos;ouvre pas</source>
        <translation>the X display cannot be opened</translation>
    </message>
    <message>
        <source>le serveur X n&apos;a pas l&apos;extension XTEST, qui rend les clics</source>
        <translation>the X server has no XTEST extension, which hands clicks back</translation>
    </message>
    <message>
        <source>un autre programme le tient déjà</source>
        <translation>another program already holds it</translation>
    </message>
    <message>
        <source>le serveur X a refusé</source>
        <translation>the X server refused</translation>
    </message>
    <message>
        <source>Impossible de saisir %1 pour les tracés faits partout : %2. Seuls les tracés faits dans la fenêtre sont reconnus.</source>
        <translation>Cannot grab %1 for strokes drawn anywhere: %2. Only strokes drawn in the window are recognised.</translation>
    </message>
    <message>
        <source>Tarlo travaille déjà dans %1 (processus %2). Un seul Tarlo à la fois dans un dossier : deux écriraient ses fichiers l&apos;un sur l&apos;autre. Utilisez la fenêtre déjà ouverte.</source>
        <translation>Tarlo already works in %1 (process %2). One Tarlo at a time in a folder: two would write its files over each other. Use the window already open.</translation>
    </message>
</context>
<context>
    <name>tarlo::CTeaching</name>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Ce trait était :</source>
        <translation>This stroke was:</translation>
    </message>
    <message>
        <source>Ce geste était :</source>
        <translation>This gesture was:</translation>
    </message>
    <message>
        <source>&amp;Autres gestes</source>
        <translation>&amp;Other gestures</translation>
    </message>
    <message>
        <source>&amp;Oublier le dernier exemple</source>
        <translation>&amp;Forget the last example</translation>
    </message>
    <message>
        <source>exemple oublié</source>
        <translation>example forgotten</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n exemple)</source>
        <translation>
            <numerusform>%1 (%n example)</numerusform>
            <numerusform>%1 (%n examples)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n exemples)</source>
        <translation>
            <numerusform>%1 (%n example)</numerusform>
            <numerusform>%1 (%n examples)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ligne illisible</source>
        <translation>
            <numerusform>%n unreadable line</numerusform>
            <numerusform>%n unreadable lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n lignes illisibles</source>
        <translation>
            <numerusform>%n unreadable line</numerusform>
            <numerusform>%n unreadable lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n exemple, %2)</source>
        <translation>
            <numerusform>%1 (%n example, %2)</numerusform>
            <numerusform>%1 (%n examples, %2)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n exemples, %2)</source>
        <translation>
            <numerusform>%1 (%n example, %2)</numerusform>
            <numerusform>%1 (%n examples, %2)</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Nouveau geste…</source>
        <translation>&amp;New gesture…</translation>
    </message>
    <message>
        <source>Impossible d&apos;ajouter le geste à %1 : %2</source>
        <translation>Cannot add the gesture to %1: %2</translation>
    </message>
</context>
</TS>
