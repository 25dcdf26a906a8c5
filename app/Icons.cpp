#include "app/Icons.h"

#include <QString>

// The resources live in a static library, whose registration the linker would drop unless
// something refers to it; Q_INIT_RESOURCE must stand outside any namespace.
static void InitTarloResources() { Q_INIT_RESOURCE(tarlo); }

namespace tarlo {

QIcon LoadIcon(int iconId)
{
    const char* stem = iconId == IDR_MAINFRAME ? "app" : iconId == IDR_TARLOTYPE ? "doc" : nullptr;
    static const bool registered = (InitTarloResources(), true);
    (void)registered;
    QIcon icon;
    if (stem == nullptr)
        return icon;
    for (int size : {16, 32, 128})
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(stem)).arg(size), QSize(size, size));
    return icon;
}

} // namespace tarlo
