/*
 * Supplies a document object without state, whose reset always reports success.
 */
#include "app/TarloDoc.h"

namespace tarlo {

CTarloDoc::CTarloDoc(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("CTarloDoc")); }

bool CTarloDoc::OnNewDocument() { return true; }

} // namespace tarlo
