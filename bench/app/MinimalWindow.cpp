// The reference of the start-up benchmark: the least a Qt Widgets program does to show a main
// window of the same size, with a central widget, measured at the same point as tarlo.
#include "ShownProbe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    window.setGeometry(100, 100, 250, 400);
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.show();
    new tarlo::bench::CShownProbe(central);
    return app.exec();
}
