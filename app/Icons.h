// The program's two icons from the resources: 128, the application, and 129, the document
// type, each at 16, 32 and 128 pixels.
#pragma once

#include <QIcon>

namespace tarlo {

inline constexpr int IDR_MAINFRAME = 128; // the application icon
inline constexpr int IDR_TARLOTYPE = 129; // the document-type icon

// The icon of that number (128 or 129); an empty icon for any other.
QIcon LoadIcon(int iconId);

} // namespace tarlo
