// The program's files (test.dat, examples.txt, gestures.txt) live in the working directory, which
// is not on screen: a message names such a file by its full path.
#pragma once

#include <QDir>
#include <QString>

namespace tarlo {

inline QString FullPath(const char* fileName) { return QDir::current().absoluteFilePath(QString::fromUtf8(fileName)); }

} // namespace tarlo
