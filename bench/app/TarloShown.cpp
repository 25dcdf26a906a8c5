// tarlo as the benchmark runs it: the same application object and start-up as app/main.cpp,
// plus the report of the first paint of its view.
#include "ShownProbe.h"
#include "app/MainFrame.h"
#include "app/TarloApp.h"

int main(int argc, char** argv)
{
    tarlo::CTarloApp app(argc, argv);
    if (!app.InitInstance())
        return 2;
    new tarlo::bench::CShownProbe(app.MainFrame()->View());
    return app.exec();
}
