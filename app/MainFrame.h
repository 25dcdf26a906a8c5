// CMainFrame: the main window. It holds the drawing view as its central widget, the menu
// "Ac&tions" / "&?" and the accelerator table; no toolbar, no status bar. Its title stays
// "Reconnaisseur de Geste". It routes the network commands to the view and the others to the app.
// Closing it asks nothing and saves nothing: the document is never modified.
#pragma once

#include "view/TarloView.h"

#include <QMainWindow>

#include <functional>

class QAction;

namespace tarlo {

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // busAddress goes to the view, which joins the bus with it.
    explicit CMainFrame(const char* busAddress, QWidget* parent = nullptr);

    CTarloView* View() const { return m_pView; }
    // The action of a command number (menu item or accelerator), or null.
    QAction* Action(int commandId) const;
    // The handlers of the commands the application object routes (about, new, open).
    void SetAppCommandHandler(std::function<void(int)> handler);

private:
    QAction* AddCommand(QWidget* owner, const QString& text, int commandId);
    void BuildMenus();
    void BuildAccelerators();
    void RouteAppCommand(int commandId);
    void ShowFailure(const CCommandFailure& failure);

    CTarloView* m_pView = nullptr;
    std::function<void(int)> m_appCommandHandler;
};

} // namespace tarlo
