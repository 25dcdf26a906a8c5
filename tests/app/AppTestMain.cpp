// main of the application tests: the program's own application object, on Qt's offscreen
// platform, with no command-line arguments of its own (GoogleTest takes its flags first).
#include "app/TarloApp.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    int qtArgc = 1;
    tarlo::CTarloApp app(qtArgc, argv);
    // A test that closes the window must not end the event loops of the tests after it.
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
