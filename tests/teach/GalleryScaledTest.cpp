// The gallery's pictures on a screen of device pixel ratio 2: each drawn at that resolution, not
// enlarged, whether a label's picture (the gesture's) or a button's icon (each example's).
#include "teach/GestureGallery.h"

#include "../view/ViewTestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace tarlo {
namespace {

using namespace tarlo::test;

TEST(GalleryScaledTest, PicturesAreSharpAtTwiceTheScale)
{
    CWorkingDirectory dir;
    WriteBytes("gestures.txt", "up\ncircle\nétoile\n");
    // This line serves twice: étoile, a new gesture, takes its picture from its first example, and
    // that example is also the only button found below.
    WriteBytes("examples.txt", "étoile\t0,0 5,9 10,0 0,6 10,6 0,0\n");
    QScreen* ratio2 = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() == 2.0)
            ratio2 = screen;
    // Without a screen of ratio exactly 2 the test fails here rather than being skipped.
    ASSERT_NE(ratio2, nullptr);
    CGestureGallery gallery(
        CGuidedTeaching::TeachFunction([](const std::string&, const CStrokesView&) { return true; }));
    gallery.setScreen(ratio2);
    gallery.move(ratio2->geometry().topLeft() + QPoint(20, 20));
    gallery.show();
    // windowHandle() is null until the native window exists, hence the check before isExposed().
    ASSERT_TRUE(WaitFor([&] { return gallery.windowHandle() && gallery.windowHandle()->isExposed(); }));
    ASSERT_EQ(gallery.devicePixelRatioF(), 2.0);
    for (const char* row : {"gesture:circle", "gesture:étoile"}) {
        SCOPED_TRACE(row);
        auto* picture =
            gallery.findChild<QWidget*>(QString::fromUtf8(row))->findChild<QLabel*>(QStringLiteral("picture"));
        const QPixmap pixmap = picture->pixmap();
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
        // A pixmap's size counts device pixels and a widget's logical ones, so a 60 by 40 label
        // needs a 120 by 80 pixmap.
        EXPECT_EQ(pixmap.size(), picture->size() * 2) << "a device pixel for each screen pixel";
    }
    auto* example = gallery.findChild<QToolButton*>(QStringLiteral("example"));
    ASSERT_NE(example, nullptr);
    // An icon made of pixmaps is not enlarged on request, so one holding only ratio 1 pictures
    // would come back too small for the check below.
    const QPixmap icon = example->icon().pixmap(example->iconSize(), 2.0);
    EXPECT_EQ(icon.size(), example->iconSize() * 2);
}

} // namespace
} // namespace tarlo
