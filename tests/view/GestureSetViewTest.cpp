// The view and gesture sets: training follows gestures.txt (bit for bit the default run when it
// lists the 29 built-ins), a new gesture is announced under its own name after training, the view
// knows when gestures.txt and its network differ, and a network file of a new set names the same
// strokes the same way in the window and in tarlo-cli.
#include "view/TarloView.h"

#include "ViewTestSupport.h"
#include "gesture/GestureTables.h"
#include "net/RandomSource.h"
#include "tests/cli/CliRunner.h"
#include "tests/net/TestSupport.h"
#include "tests/support/TemplateStrokes.h"
#include "training/ExamplesFile.h"
#include "view/FailureText.h"

#include <QFileInfo>
#include <QWindow>

#include <gtest/gtest.h>

namespace tarlo {
namespace {

using namespace tarlo::test;

class GestureSetViewTest : public ::testing::Test {
protected:
    std::unique_ptr<CTarloView> NewView()
    {
        auto view = std::make_unique<CTarloView>(m_bus.c_str());
        view->resize(250, 400);
        view->show();
        EXPECT_TRUE(WaitFor([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
        QObject::connect(view.get(), &CTarloView::gestureRecognized,
                         [this](const QString& name) { m_named.push_back(name.toStdString()); });
        QObject::connect(view.get(), &CTarloView::commandFailed,
                         [this](const CCommandFailure& failure) { m_failures.push_back(failure); });
        QObject::connect(view.get(), &CTarloView::gestureSetChanged, [this] { ++m_setChanges; });
        return view;
    }
    static CFloatArray FirstRun(CTarloView& view)
    {
        CLinearCongruentialSource source;
        CRandomSourceScope scope(source);
        view.OnCreateNetwork();
        view.OnTrainNetwork();
        return view.Network().Perceptron().Weights();
    }
    // The strokes the tests name: a zigzag, a triangle, a circle, an "up".
    static std::vector<std::vector<QPoint>> Strokes()
    {
        return {TemplateStroke(15, QPoint(125, 200), 9.0), TemplateStroke(21, QPoint(125, 200), 9.0),
                TemplateStroke(24, QPoint(125, 200), 9.0), TemplateStroke(0, QPoint(125, 200), 9.0)};
    }
    std::vector<std::string> NameAll(CTarloView& view)
    {
        m_named.clear();
        for (const auto& stroke : Strokes())
            DrawStroke(&view, stroke);
        return m_named;
    }

    CWorkingDirectory m_dir;
    std::string m_bus = FreeBusAddress();
    std::vector<std::string> m_named;
    std::vector<CCommandFailure> m_failures;
    int m_setChanges = 0;
};

std::string ExamplesOf(const char* name, int templateClass)
{
    std::string lines;
    for (int i = 0; i < 3; ++i) {
        CPointArray points;
        for (const QPoint& p : TemplateStroke(templateClass, QPoint(100, 100), 8.0 + i))
            points.push_back(CPoint{p.x(), p.y()});
        lines += ExampleLine(name, points);
    }
    return lines;
}

TEST_F(GestureSetViewTest, TrainingFollowsGesturesTxt)
{
    auto view = NewView();
    const CFloatArray untaught = FirstRun(*view);
    std::string listed;
    for (int c = 0; c < kClassCount; ++c)
        listed.append(GestureNames[c]).append(1, '\n');
    WriteBytes(QStringLiteral("gestures.txt"), QByteArray::fromStdString(listed));
    EXPECT_TRUE(SameBits(FirstRun(*view), untaught)) << "the 29 listed: the default run, bit for bit";
    EXPECT_TRUE(SameBits(untaught[0], -0x1.8ec3d2p-4f)) << "the golden first weight";
    view->OnSaveNetwork();
    EXPECT_EQ(ReadBytes(QStringLiteral("test.dat")).size(), 8052);

    // A new gesture: refused until it has an example, then learnt and announced by its name.
    WriteBytes(QStringLiteral("gestures.txt"), "circle\nup\ncopy\n");
    view->ReloadGestureSet();
    EXPECT_TRUE(view->SetDiffers());
    EXPECT_EQ(view->FileSet().Name(2), "copy");
    view->OnTrainNetwork();
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].untaughtGesture, "copy");
    EXPECT_TRUE(SameBits(view->Network().Perceptron().Weights(), untaught)) << "nothing trained";

    WriteBytes(QStringLiteral("examples.txt"), QByteArray::fromStdString(ExamplesOf("copy", 15)));
    m_setChanges = 0;
    FirstRun(*view);
    EXPECT_FALSE(view->SetDiffers());
    EXPECT_GT(m_setChanges, 0);
    EXPECT_EQ(view->NetworkSet().Names(), (std::vector<std::string>{"circle", "up", "copy"}));
    // The stroke of a built-in left out of the set (the second) is no gesture of it: unnamed.
    EXPECT_EQ(NameAll(*view), (std::vector<std::string>{"copy", "circle", "up"}));
}

// Saved by the window, a new set's network names a stroke in a window started afresh as it does
// in tarlo-cli.
TEST_F(GestureSetViewTest, ANewSetsNetworkNamesStrokesAlikeInBothPrograms)
{
    WriteBytes(QStringLiteral("gestures.txt"), "circle\ncopy\ntriangle maison\nup\n");
    WriteBytes(QStringLiteral("examples.txt"),
               QByteArray::fromStdString(ExamplesOf("copy", 15) + ExamplesOf("triangle maison", 21)));
    {
        auto trainer = NewView();
        FirstRun(*trainer);
        trainer->OnSaveNetwork();
    }
    ASSERT_EQ(ReadBytes(QStringLiteral("test.dat")).left(8), "TARLONET");
    ASSERT_TRUE(m_failures.empty());

    auto view = NewView(); // loads test.dat at start
    EXPECT_EQ(view->NetworkSet().Count(), 4u);
    const std::vector<std::string> inWindow = NameAll(*view);
    EXPECT_EQ(inWindow, (std::vector<std::string>{"copy", "triangle maison", "circle", "up"}));

    std::string lines;
    for (const auto& stroke : Strokes()) {
        std::vector<CPoint> points;
        for (const QPoint& p : stroke)
            points.push_back(CPoint{p.x(), p.y()});
        lines += StrokeLine(points) + "\n";
    }
    const CCliResult cli = RunCli(m_dir.Path().toStdString(), {"recognize"}, lines);
    ASSERT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(SplitLines(cli.out), inWindow);
}

// What was taught takes effect at once: with gestures.txt and examples.txt, the network learns
// them again in the background, the window names strokes with the network it had meanwhile, then
// with the new one, saved to test.dat and told under the view's text. A second change during a run
// starts it again (one network handed over); create drops a run; without examples.txt nothing runs.
TEST_F(GestureSetViewTest, TeachingRetrainsInTheBackground)
{
    auto view = NewView();
    int retrained = 0;
    QObject::connect(view.get(), &CTarloView::networkRetrained, [&] { ++retrained; });
    view->RetrainAfterTeaching();
    EXPECT_FALSE(view->IsRetraining()) << "nothing taught: the explicit runs only";

    WriteBytes(QStringLiteral("examples.txt"), QByteArray::fromStdString(ExamplesOf("copy", 15)));
    WriteBytes(QStringLiteral("gestures.txt"), "circle\nup\ncopy\n");
    view->ShowText(QStringLiteral("copy (3 exemples)"));
    view->RetrainAfterTeaching();
    view->RetrainAfterTeaching(); // a second change: the first run stops, the second one counts
    EXPECT_TRUE(view->IsRetraining());
    EXPECT_EQ(view->NetworkSet(), CGestureSet()) << "the old network names strokes meanwhile";
    ASSERT_TRUE(WaitFor([&] { return retrained > 0; }, 10000));
    EXPECT_FALSE(view->IsRetraining());
    QCoreApplication::processEvents();
    EXPECT_EQ(retrained, 1);
    EXPECT_EQ(view->NetworkSet().Names(), (std::vector<std::string>{"circle", "up", "copy"}));
    EXPECT_FALSE(view->SetDiffers());
    EXPECT_EQ(view->ShownText(), QStringLiteral("copy (3 exemples)\n") + RetrainedText());
    CGestureNetwork saved;
    ASSERT_TRUE(saved.LoadNetwork("test.dat"));
    EXPECT_TRUE(SameBits(saved.Perceptron().Weights(), view->Network().Perceptron().Weights()))
        << "saved as the menu saves it";
    EXPECT_EQ(NameAll(*view), (std::vector<std::string>{"copy", "circle", "up"}));

    view->RetrainAfterTeaching();
    view->OnCreateNetwork();
    WaitFor([] { return false; }, 500);
    EXPECT_FALSE(view->IsRetraining());
    EXPECT_EQ(retrained, 1) << "a new network drops the run";
    EXPECT_TRUE(view->Network().IsBlank());
}

// A built-in gesture taught from the menu in a folder without gestures.txt (a first start of
// tarlo --home) takes effect at once too: the 29 built-ins learn the taught strokes in the
// background, and the network is saved in the weights file's form.
TEST_F(GestureSetViewTest, TeachingABuiltInRetrainsWithoutAGestureSet)
{
    auto view = NewView();
    FirstRun(*view);
    int retrained = 0;
    QObject::connect(view.get(), &CTarloView::networkRetrained, [&] { ++retrained; });
    WriteBytes(QStringLiteral("examples.txt"), QByteArray::fromStdString(ExamplesOf("circle", 15)));
    view->ShowText(QStringLiteral("circle (3 exemples)"));
    view->RetrainAfterTeaching();
    EXPECT_TRUE(view->IsRetraining());
    ASSERT_TRUE(WaitFor([&] { return retrained > 0; }, 10000));
    EXPECT_EQ(view->NetworkSet(), CGestureSet());
    EXPECT_EQ(view->ShownText(), QStringLiteral("circle (3 exemples)\n") + RetrainedText());
    CGestureNetwork saved;
    ASSERT_TRUE(saved.LoadNetwork("test.dat"));
    EXPECT_TRUE(SameBits(saved.Perceptron().Weights(), view->Network().Perceptron().Weights()))
        << "saved as the menu saves it";
    EXPECT_EQ(QFileInfo(QStringLiteral("test.dat")).size(), 8052) << "the 29 built-ins: the headerless form";
    EXPECT_TRUE(m_failures.empty());
}

} // namespace
} // namespace tarlo
