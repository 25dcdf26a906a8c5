// The window's language: Tarlo's texts are written in French, and a translation (tarlo_LANG.qm)
// replaces them when the user's language has one. Qt's own texts (buttons, the line edits' menus)
// follow the same language when Qt's translation of it is installed.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace tarlo {

// Installs on app the translations for the first of uiLanguages (most preferred first, as
// QLocale::uiLanguages gives them: "en-GB", "fr", "C") that Tarlo speaks: French and the C
// locale are its own texts, and a language without a translation gives way to the next one.
// Returns the language chosen ("en", "fr"), empty when the texts stay as written.
QString InstallTranslations(QCoreApplication& app, const QStringList& uiLanguages);

// Where translations are looked for, in order: beside the installed program
// (PREFIX/share/tarlo/translations, so a language can be added without building), then the
// ones built into the program.
QStringList TranslationDirectories();

} // namespace tarlo
