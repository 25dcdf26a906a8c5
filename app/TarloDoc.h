// CTarloDoc: the document the window's document model asks for. It holds nothing: opening one
// reads nothing, saving one writes nothing, and it is never modified, so closing asks nothing.
#pragma once

#include <QObject>

namespace tarlo {

class CTarloDoc : public QObject {
    Q_OBJECT

public:
    explicit CTarloDoc(QObject* parent = nullptr);

    // Starts a new, empty document: there is nothing to set up, so it always succeeds.
    bool OnNewDocument();
    // Never true: nothing in the program changes the document.
    bool IsModified() const { return false; }
};

} // namespace tarlo
