// main of the tests on scaled screens: Qt's offscreen platform with two screens side by side,
// one of device pixel ratio 2 and one of 1.5, so that a window can be put on either and moved
// from one to the other. A platform given in QT_QPA_PLATFORM other than plain offscreen wins.
#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryFile screens;
    if (!screens.open())
        return 1;
    screens.write(R"({"screens": [
        {"name": "ratio2", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96, "dpr": 2},
        {"name": "ratio1.5", "x": 1000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96, "dpr": 1.5}]})");
    screens.flush();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
