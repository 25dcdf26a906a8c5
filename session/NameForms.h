// The Unicode forms gesture names are compared in (gesture/GestureName.h's CNameForms), from
// Qt's tables: NFC, and the compatibility decomposition case-folded. The programs install them at
// their start; gesture/ and training/ know no Qt and take them as given.
#pragma once

namespace tarlo {

void InstallNameForms();

} // namespace tarlo
