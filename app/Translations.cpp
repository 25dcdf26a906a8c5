#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The compiled translations live in a static library's resources, whose registration the linker
// would drop unless something refers to it; Q_INIT_RESOURCE must stand outside any namespace.
static void InitTranslationResources() { Q_INIT_RESOURCE(tarlo_translations); }

namespace tarlo {

namespace {

// Loads file_LANG.qm of locale from the first directory that has it, into a translator owned by
// app, and installs it.
bool InstallTranslator(QCoreApplication& app, const QLocale& locale, const QString& file,
                       const QStringList& directories)
{
    for (const QString& directory : directories) {
        auto* translator = new QTranslator(&app);
        if (translator->load(locale, file, QStringLiteral("_"), directory)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

void InstallQtTranslation(QCoreApplication& app, const QLocale& locale)
{
    InstallTranslator(app, locale, QStringLiteral("qtbase"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
}

} // namespace

QStringList TranslationDirectories()
{
    static const bool registered = (InitTranslationResources(), true);
    (void)registered;
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/tarlo/translations")),
            QStringLiteral(":/i18n")};
}

QString InstallTranslations(QCoreApplication& app, const QStringList& uiLanguages)
{
    for (const QString& language : uiLanguages) {
        const QLocale locale(language);
        if (locale.language() == QLocale::C)
            return QString(); // the C or POSIX locale: the texts as written, and Qt's own
        if (locale.language() == QLocale::French) {
            InstallQtTranslation(app, locale);
            return QStringLiteral("fr");
        }
        if (InstallTranslator(app, locale, QStringLiteral("tarlo"), TranslationDirectories())) {
            InstallQtTranslation(app, locale);
            return QLocale::languageToCode(locale.language());
        }
    }
    return QString();
}

} // namespace tarlo
