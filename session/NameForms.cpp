#include "session/NameForms.h"

#include "gesture/GestureName.h"

#include <QString>

#include <string>
#include <string_view>

namespace tarlo {

namespace {

QString FromUtf8(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }

std::string Nfc(std::string_view name)
{
    return FromUtf8(name).normalized(QString::NormalizationForm_C).toUtf8().toStdString();
}

// Full-width "ｃ" and "c", "ﬁ" and "fi", "É" and "é" and "e" + U+0301 all fold alike.
std::string Folded(std::string_view name)
{
    const QString decomposed = FromUtf8(name).normalized(QString::NormalizationForm_KD);
    return decomposed.toCaseFolded().normalized(QString::NormalizationForm_KD).toUtf8().toStdString();
}

} // namespace

void InstallNameForms() { SetNameForms(CNameForms{&Nfc, &Folded}); }

} // namespace tarlo
