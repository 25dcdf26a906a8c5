// tarlo: the desktop gesture recogniser.
#include "app/TarloApp.h"

int main(int argc, char** argv)
{
    tarlo::CTarloApp app(argc, argv);
    if (!app.InitInstance())
        return 2;
    return app.exec();
}
