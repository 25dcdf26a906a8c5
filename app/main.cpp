// tarlo: the desktop gesture recogniser.
#include "app/TarloApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt aborts with a long report when it finds no display; one line saying what to do serves
// better. A platform chosen explicitly (offscreen, vnc ...) needs no display.
bool HasDisplay()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: tarlo [-b BUS]\n"
                        "  -b BUS  the Ivy bus to join, \"domain[,domain...]:port\"; without it, the\n"
                        "          IVYBUS environment variable, else 127.255.255.255:2010\n");
            return 0;
        }
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "tarlo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "on a machine without one, run it under a virtual display: xvfb-run -a tarlo\n");
        return 1;
    }
    tarlo::CTarloApp app(argc, argv);
    if (!app.InitInstance())
        return 2;
    return app.exec();
}
