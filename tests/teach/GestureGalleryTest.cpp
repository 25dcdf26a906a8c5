// The gallery of gestures and what it changes, offscreen with simulated input: removing one
// example removes exactly its line; removing a new gesture asks first and takes its examples
// along; a built-in taken out of the set is never named after training and can be put back; the
// guided teaching teaches each stroke at once, ends on Escape keeping them, and offers to train
// and save. Also the new gesture dialog's refusals, one table.
#include "teach/GestureGallery.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/TarloApp.h"
#include "teach/NewGestureDlg.h"

#include "../view/ViewTestSupport.h"

#include "gesture/GestureTables.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/WindowScript.h"
#include "training/ExamplesFile.h"
#include "training/GestureSetFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlo {
namespace {

using namespace tarlo::test;

// A taught stroke as the recorder below keeps it.
struct CTaught {
    std::string name;
    CPointArray points;
    CStrokeBreaks breaks;
};

// The 29 built-in names, one per line, as gestures.txt first holds them.
std::string BuiltInLines(const std::vector<std::string>& without = {})
{
    std::string text;
    for (int c = 0; c < kClassCount; ++c) {
        if (std::find(without.begin(), without.end(), GestureNames[c]) == without.end())
            text += std::string(GestureNames[c]) + "\n";
    }
    return text;
}

class GestureGalleryTest : public ::testing::Test {
protected:
    CGuidedTeaching::TeachFunction Recorder()
    {
        return [this](const std::string& name, const CStrokesView& gesture) {
            m_taught.push_back(CTaught{name, CPointArray(gesture.points.begin(), gesture.points.end()),
                                       CStrokeBreaks(gesture.breaks.begin(), gesture.breaks.end())});
            return true;
        };
    }
    static QWidget* Row(const QWidget& gallery, const std::string& objectName)
    {
        return gallery.findChild<QWidget*>(QString::fromStdString(objectName));
    }
    template <class T>
    static T* In(const QWidget& gallery, const std::string& row, const char* objectName)
    {
        QWidget* found = Row(gallery, row);
        return found == nullptr ? nullptr : found->findChild<T*>(QString::fromUtf8(objectName));
    }
    // The window's gallery, once open: examples each, the rows ticked, "Enseigner…".
    static void ThenTeach(CWindowScript& script, int examples, std::initializer_list<const char*> rows)
    {
        script.Then([examples, rows](QWidget* top) {
            if (qobject_cast<CGestureGallery*>(top) == nullptr)
                return false;
            top->findChild<QSpinBox*>(QStringLiteral("strokes"))->setValue(examples);
            for (const char* row : rows)
                QTest::mouseClick(
                    top->findChild<QWidget*>(QString::fromUtf8(row))->findChild<QCheckBox*>(QStringLiteral("tick")),
                    Qt::LeftButton);
            QTest::mouseClick(top->findChild<QPushButton*>(QStringLiteral("teach")), Qt::LeftButton);
            return true;
        });
    }
    // The window's gallery opened, script played in it, and the gallery closed once back on top;
    // whether every step of it ran.
    static bool RunGallery(CMainFrame* frame, CWindowScript& script)
    {
        script.Then([](QWidget* top) {
            if (qobject_cast<CGestureGallery*>(top) == nullptr)
                return false;
            QTest::mouseClick(top->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
            return true;
        });
        frame->Action(ID_GESTURE_GALLERY)->trigger();
        return script.Done();
    }
    static void Click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    CWorkingDirectory m_dir;
    std::vector<CTaught> m_taught;
};

TEST_F(GestureGalleryTest, ShowsEveryGestureOfTheSetWithItsExamples)
{
    WriteBytes("gestures.txt", QByteArray::fromStdString(BuiltInLines({"up"}) + "étoile\nvide\n"));
    WriteBytes("examples.txt", "circle\t0,0 10,0 10,10\nétoile\t0,0 5,9 10,0\ncircle\t0,0 0,10\nup\t0,9 0,0\n");
    CGestureGallery gallery(Recorder());
    EXPECT_EQ(gallery.windowTitle(), QStringLiteral("Gestes"));
    EXPECT_EQ(In<QLabel>(gallery, "gesture:circle", "count")->text(), QStringLiteral("2 exemples"));
    EXPECT_EQ(Row(gallery, "gesture:circle")->findChildren<QToolButton*>(QStringLiteral("example")).size(), 2);
    EXPECT_EQ(In<QLabel>(gallery, "gesture:étoile", "count")->text(), QStringLiteral("1 exemple"));
    EXPECT_EQ(In<QLabel>(gallery, "gesture:vide", "count")->text(), QStringLiteral("0 exemple"));
    EXPECT_FALSE(In<QLabel>(gallery, "gesture:étoile", "picture")->pixmap().isNull()) << "its first stroke";
    // A built-in out of the set is offered back; its example stays in the file, unseen.
    EXPECT_EQ(Row(gallery, "gesture:up"), nullptr);
    EXPECT_NE(Row(gallery, "leftOut:up"), nullptr);
    // Built-ins leave the set, new gestures are removed.
    EXPECT_NE(In<QPushButton>(gallery, "gesture:circle", "takeOut"), nullptr);
    EXPECT_EQ(In<QPushButton>(gallery, "gesture:circle", "remove"), nullptr);
    EXPECT_NE(In<QPushButton>(gallery, "gesture:étoile", "remove"), nullptr);
}

// A gesture taught with several strokes is ticked and taught whole: its strokes wait for each
// other and are drawn together, and the example is all of them, ended by Return, by the ending's
// rule at a release, at a far press or at the timeout; "Refaire" drops the strokes in progress and
// the question speaks of a gesture. A one-stroke gesture of the same walk is taken at each release.
TEST_F(GestureGalleryTest, AGestureOfSeveralStrokesIsTaughtWholeInTheGuide)
{
    WriteBytes("gestures.txt", "croix\nétoile\n");
    WriteBytes("examples.txt", "croix\t0,0 10,10 | 10,0 0,10\nétoile\t0,0 5,9 10,0\n");
    CGuideEnding ending;
    ending.timeoutMs = 50;
    ending.farPress = [](const CStrokesView&, CPoint press) { return press.x > 200; };
    ending.endsAtRelease = [](const CStrokesView& soFar) { return soFar.Count() == 3; };
    // A croix of one stroke looks like an étoile.
    const CGuidedTeaching::CheckFunction check = [](const std::string& name, const CStrokesView& gesture) {
        return name == "croix" && gesture.Count() == 1 ? std::string("étoile") : std::string();
    };
    CGestureGallery gallery(CGuidedTeaching::CFunctions(Recorder(), check, {}, ending));
    gallery.show();
    QCheckBox* croix = In<QCheckBox>(gallery, "gesture:croix", "tick");
    ASSERT_NE(croix, nullptr);
    EXPECT_TRUE(croix->isEnabled());
    Click(croix);
    Click(In<QCheckBox>(gallery, "gesture:étoile", "tick"));
    gallery.findChild<QSpinBox*>(QStringLiteral("strokes"))->setValue(4);

    const std::vector<QPoint> a{{20, 20}, {60, 60}, {100, 100}};
    const std::vector<QPoint> b{{100, 20}, {60, 60}, {20, 100}};
    const std::vector<QPoint> c{{20, 60}, {100, 60}};
    const std::vector<QPoint> far{{230, 20}, {230, 100}};
    const CPointArray ab{{20, 20}, {60, 60}, {100, 100}, {100, 20}, {60, 60}, {20, 100}};
    CWindowScript script;
    script.Then([&](QWidget* top) {
        auto* guide = qobject_cast<CGuidedTeaching*>(top);
        if (guide == nullptr)
            return false;
        QWidget* canvas = guide->findChild<QWidget*>(QStringLiteral("canvas"));
        auto* end = guide->findChild<QPushButton*>(QStringLiteral("endGesture"));
        auto* redo = guide->findChild<QPushButton*>(QStringLiteral("redo"));
        auto* progress = guide->findChild<QLabel*>(QStringLiteral("progress"));
        const auto taught = [&](std::size_t count) {
            EXPECT_EQ(m_taught.size(), count);
            return m_taught.size() == count;
        };
        const auto inked = [&](QPoint at) {
            return canvas->grab().toImage().pixelColor(at) != canvas->palette().color(QPalette::Base);
        };
        EXPECT_TRUE(end->isVisible());
        EXPECT_FALSE(end->isEnabled()) << "nothing drawn yet";
        EXPECT_TRUE(progress->text().contains(QStringLiteral("dessinez tous ses traits à droite, exemple 1 sur 4")))
            << progress->text().toStdString();

        DrawStroke(canvas, a);
        EXPECT_TRUE(m_taught.empty()) << "the stroke waits for the next";
        EXPECT_TRUE(end->isEnabled());
        EXPECT_TRUE(redo->isEnabled()) << "the strokes in progress can be dropped";
        DrawStroke(canvas, b);
        EXPECT_TRUE(inked(QPoint(40, 40)) && inked(QPoint(80, 40))) << "both strokes shown together";
        QTest::keyClick(guide, Qt::Key_Return);
        if (!taught(1u))
            return true;
        EXPECT_EQ(m_taught[0].name, "croix");
        EXPECT_EQ(m_taught[0].points, ab);
        EXPECT_EQ(m_taught[0].breaks, (CStrokeBreaks{3}));
        EXPECT_TRUE(progress->text().contains(QStringLiteral("exemple 2 sur 4")));

        DrawStroke(canvas, c);
        EXPECT_FALSE(inked(QPoint(40, 40))) << "the last example goes as the next begins";
        QTest::mouseClick(redo, Qt::LeftButton);
        EXPECT_EQ(m_taught.size(), 1u) << "dropped, not taught";
        EXPECT_FALSE(redo->isEnabled()) << "nothing in progress, and no undo";
        EXPECT_FALSE(end->isEnabled());

        DrawStroke(canvas, a);
        DrawStroke(canvas, b);
        DrawStroke(canvas, c);
        if (!taught(2u))
            return true; // the third stroke ends it at once
        EXPECT_EQ(m_taught[1].breaks, (CStrokeBreaks{3, 6}));

        DrawStroke(canvas, a);
        DrawStroke(canvas, far); // the press ends the first, alone, which is asked about
        EXPECT_EQ(m_taught.size(), 2u);
        EXPECT_TRUE(guide->findChild<QWidget*>(QStringLiteral("question"))->isVisible());
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("questionText"))->text(),
                  QStringLiteral("Ce geste ressemble à « étoile » : le garder pour « croix » ?"));
        EXPECT_FALSE(end->isEnabled());
        QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("keep")), Qt::LeftButton);
        if (!taught(3u))
            return true;
        EXPECT_EQ(m_taught[2].points, (CPointArray{{20, 20}, {60, 60}, {100, 100}}));
        EXPECT_TRUE(m_taught[2].breaks.empty());

        DrawStroke(canvas, a);
        DrawStroke(canvas, b);
        EXPECT_EQ(m_taught.size(), 3u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_taught.size() == 4u; })) << "the timeout";
        if (!taught(4u))
            return true;
        EXPECT_EQ(m_taught[3].points, ab);

        // The one-stroke gesture, as ever.
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("étoile"));
        EXPECT_EQ(progress->text(), QStringLiteral("Geste 2 sur 2 : dessinez-le à droite, trait 1 sur 4."));
        EXPECT_FALSE(end->isVisible());
        DrawStroke(canvas, a);
        if (!taught(5u))
            return true;
        EXPECT_EQ(m_taught[4].name, "étoile");
        DrawStroke(canvas, b);
        QTest::keyClick(guide, Qt::Key_Return); // no gesture in progress: nothing
        EXPECT_EQ(m_taught.size(), 6u);
        QTest::keyClick(guide, Qt::Key_Escape);
        QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("later")), Qt::LeftButton);
        return true;
    });
    Click(gallery.findChild<QPushButton*>(QStringLiteral("teach")));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(m_taught.size(), 6u);
}

// Escape with strokes of an example in progress drops them: the walk keeps what was taught, and no
// timeout teaches them after it.
TEST_F(GestureGalleryTest, EscapeDropsTheStrokesOfAnExampleInProgress)
{
    CGuideEnding ending;
    ending.timeoutMs = 20;
    CGuidedTeaching guide({CGuideGesture{"croix", {}, true}}, 2,
                          CGuidedTeaching::CFunctions(Recorder(), {}, {}, ending));
    guide.show();
    DrawStroke(guide.findChild<QWidget*>(QStringLiteral("canvas")), {{20, 20}, {100, 100}});
    QTest::keyClick(&guide, Qt::Key_Escape);
    EXPECT_FALSE(guide.isVisible()) << "nothing taught: no offer";
    QTest::qWait(60);
    EXPECT_TRUE(m_taught.empty());
}

// The example's own line goes, and nothing else: not its twin, not a comment or an empty line.
TEST_F(GestureGalleryTest, RemovingAnExampleRemovesExactlyItsLine)
{
    const QByteArray before = "# mes exemples\ncircle\t0,0 10,0 10,10\nup\t0,9 0,0\n\ncircle\t0,0 0,10\n"
                              "circle\t0,0 10,0 10,10\n";
    WriteBytes("examples.txt", before);
    CGestureGallery gallery(Recorder());
    gallery.show();
    const QList<QToolButton*> examples =
        Row(gallery, "gesture:circle")->findChildren<QToolButton*>(QStringLiteral("example"));
    ASSERT_EQ(examples.size(), 3);
    EXPECT_EQ(examples[2]->property("line").toLongLong(), 6);
    CWindowScript script;
    script.Then(CWindowScript::TypeKeys({Qt::Key_Down, Qt::Key_Return})); // "Retirer cet exemple"
    Click(examples[2]);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(ReadBytes("examples.txt"),
              QByteArray("# mes exemples\ncircle\t0,0 10,0 10,10\nup\t0,9 0,0\n\ncircle\t0,0 0,10\n"));
    EXPECT_EQ(In<QLabel>(gallery, "gesture:circle", "count")->text(), QStringLiteral("2 exemples")) << "read again";
}

TEST_F(GestureGalleryTest, RemovingANewGestureAsksFirstAndTakesItsExamples)
{
    const QByteArray set = QByteArray::fromStdString(BuiltInLines() + "étoile\n");
    const QByteArray examples = "étoile\t0,0 5,9 10,0\ncircle\t0,0 0,10\nétoile\t1,1 6,9 10,0\n";
    WriteBytes("gestures.txt", set);
    WriteBytes("examples.txt", examples);
    CGestureGallery gallery(Recorder());
    gallery.show();
    int changes = 0;
    QObject::connect(&gallery, &CGestureGallery::gestureSetChanged, [&] { ++changes; });
    {
        CWindowScript script;
        script.Then(CWindowScript::ClickButton(QStringLiteral("Annuler")));
        Click(In<QPushButton>(gallery, "gesture:étoile", "remove"));
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(ReadBytes("gestures.txt"), set);
    EXPECT_EQ(ReadBytes("examples.txt"), examples);
    {
        CWindowScript script;
        script.Then(CWindowScript::ClickButton(QStringLiteral("&Supprimer")));
        Click(In<QPushButton>(gallery, "gesture:étoile", "remove"));
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(ReadBytes("gestures.txt").toStdString(), BuiltInLines());
    EXPECT_EQ(ReadBytes("examples.txt"), QByteArray("circle\t0,0 0,10\n"));
    EXPECT_EQ(Row(gallery, "gesture:étoile"), nullptr);
    EXPECT_EQ(changes, 1);
}

// Taken out, a built-in is no output of the next training, so no stroke is ever named so, not
// even its own template (which stays unnamed); put back, it is the set's last gesture.
TEST_F(GestureGalleryTest, ABuiltInTakenOutOfTheSetIsNeverNamedAfterTraining)
{
    CEnvironmentVariable bus("IVYBUS", FreeBusAddress().c_str());
    CTarloApp* app = static_cast<CTarloApp*>(QCoreApplication::instance());
    ASSERT_TRUE(app->InitInstance());
    CMainFrame* frame = app->MainFrame();
    CTarloView* view = frame->View();
    std::vector<std::string> named;
    QObject::connect(view, &CTarloView::gestureRecognized,
                     [&](const QString& name) { named.push_back(name.toStdString()); });
    {
        CGestureGallery gallery(Recorder());
        QObject::connect(&gallery, &CGestureGallery::gestureSetChanged, view, &CTarloView::ReloadGestureSet);
        gallery.show();
        Click(In<QPushButton>(gallery, "gesture:circle", "takeOut"));
        EXPECT_EQ(ReadBytes("gestures.txt").toStdString(), BuiltInLines({"circle"})) << "created without it";
        EXPECT_EQ(Row(gallery, "gesture:circle"), nullptr);
        ASSERT_NE(Row(gallery, "leftOut:circle"), nullptr);
    }
    view->OnTrainNetwork();
    EXPECT_EQ(view->NetworkSet().IndexOf("circle"), -1);
    for (int c = 0; c < kClassCount; ++c)
        DrawStroke(view, TemplateStroke(c, QPoint(125, 180)));
    // The other templates are named as themselves; the circle's, a shape of no gesture of the set
    // now, stays unnamed.
    std::vector<std::string> others;
    for (int c = 0; c < kClassCount; ++c) {
        if (GestureNames[c] != std::string("circle"))
            others.emplace_back(GestureNames[c]);
    }
    EXPECT_EQ(named, others);

    CGestureGallery gallery(Recorder());
    gallery.show();
    Click(qobject_cast<QAbstractButton*>(Row(gallery, "leftOut:circle")));
    EXPECT_EQ(ReadBytes("gestures.txt").toStdString(), BuiltInLines({"circle"}) + "circle\n");
    EXPECT_NE(Row(gallery, "gesture:circle"), nullptr);
    app->ExitInstance();
}

// The strokes drawn in the guide, in order: each taught as soon as it is drawn; Escape ends the
// walk with what was taught, and the offer to train is answered.
TEST_F(GestureGalleryTest, GuidedTeachingTeachesEachStrokeAtOnceAndEscapeKeepsThem)
{
    WriteBytes("gestures.txt", "up\ndown\nétoile\n");
    CGestureGallery gallery(Recorder());
    gallery.show();
    bool trainRequested = false;
    QObject::connect(&gallery, &CGestureGallery::trainAndSaveRequested, [&] { trainRequested = true; });
    EXPECT_EQ(gallery.findChild<QSpinBox*>(QStringLiteral("strokes"))->value(), 3) << "the default";
    EXPECT_EQ(gallery.findChild<QSpinBox*>(QStringLiteral("strokes"))->minimum(), 1);
    EXPECT_EQ(gallery.findChild<QSpinBox*>(QStringLiteral("strokes"))->maximum(), 10);
    gallery.findChild<QSpinBox*>(QStringLiteral("strokes"))->setValue(2);
    Click(In<QCheckBox>(gallery, "gesture:étoile", "tick"));
    Click(In<QCheckBox>(gallery, "gesture:up", "tick"));

    const std::vector<QPoint> first{{10, 10}, {40, 40}, {70, 10}};
    const std::vector<QPoint> second{{10, 100}, {10, 20}};
    CWindowScript script;
    script.Then([&](QWidget* top) {
        auto* guide = qobject_cast<CGuidedTeaching*>(top);
        if (guide == nullptr)
            return false;
        QWidget* canvas = guide->findChild<QWidget*>(QStringLiteral("canvas"));
        // The set's order, not the order of the ticks: up first.
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("up"));
        DrawStroke(canvas, second);
        Press(canvas, QPoint(5, 5)); // a click is no stroke
        Release(canvas, QPoint(5, 5));
        DrawStroke(canvas, second);
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("étoile"));
        auto* picture = guide->findChild<QLabel*>(QStringLiteral("picture"));
        EXPECT_TRUE(picture->pixmap().isNull()) << "a new gesture not taught yet";
        DrawStroke(canvas, first);
        EXPECT_FALSE(picture->pixmap().isNull()) << "its first stroke, from now on";
        QTest::keyClick(guide, Qt::Key_Escape);
        // The offer comes in the guide itself, not in a box of its own.
        EXPECT_TRUE(guide->isVisible());
        EXPECT_TRUE(guide->findChild<QWidget*>(QStringLiteral("offer"))->isVisible());
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("offerText"))->text(),
                  QStringLiteral("3 exemples enseignés. Apprendre du réseau avec eux et le sauvegarder maintenant ?"));
        QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("later")), Qt::LeftButton);
        return true;
    });
    Click(gallery.findChild<QPushButton*>(QStringLiteral("teach")));
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(m_taught.size(), 3u);
    EXPECT_EQ(m_taught[0].name, "up");
    EXPECT_EQ(m_taught[1].name, "up");
    EXPECT_EQ(m_taught[2].name, "étoile");
    EXPECT_EQ(m_taught[2].points, (CPointArray{{10, 10}, {40, 40}, {70, 10}}));
    EXPECT_FALSE(trainRequested);
}

// A walk on the real examples file: a stroke that looks like another gesture is asked about in
// the guide (drawn again, or kept), "Refaire" takes the last one back, "Passer" moves on; the
// gallery behind the guide, its only other window, shows each count as it changes. Nothing ticked,
// nothing to teach: the button says so.
TEST_F(GestureGalleryTest, GuidedTeachingAsksRedoesSkipsAndTheGalleryFollowsEachStroke)
{
    WriteBytes("gestures.txt", "up\ndown\nétoile\n");
    const CGuidedTeaching::TeachFunction teach = [](const std::string& name, const CStrokesView& gesture) {
        return AppendExample(kExamplesFileName, name, gesture, nullptr);
    };
    // A stroke going down is "down", whatever it was drawn for.
    const CGuidedTeaching::CheckFunction check = [](const std::string& name, const CStrokesView& gesture) {
        const std::span<const CPoint> points = gesture.points;
        return name != "down" && points.back().y > points.front().y ? std::string("down") : std::string();
    };
    const CGuidedTeaching::UndoFunction undo = [] {
        std::string name;
        return RemoveLastExample(kExamplesFileName, &name, nullptr);
    };
    CGestureGallery gallery(CGuidedTeaching::CFunctions(teach, check, undo));
    gallery.show();
    auto* teachButton = gallery.findChild<QPushButton*>(QStringLiteral("teach"));
    EXPECT_FALSE(teachButton->isEnabled()) << "nothing ticked";
    EXPECT_TRUE(gallery.findChild<QLabel*>(QStringLiteral("teachHint"))->isVisibleTo(&gallery));
    EXPECT_EQ(gallery.findChild<QLabel*>(QStringLiteral("teachHint"))->text(),
              QStringLiteral("Cochez les gestes à enseigner."));
    Click(In<QCheckBox>(gallery, "gesture:up", "tick"));
    Click(In<QCheckBox>(gallery, "gesture:étoile", "tick"));
    EXPECT_TRUE(teachButton->isEnabled());
    EXPECT_FALSE(gallery.findChild<QLabel*>(QStringLiteral("teachHint"))->isVisibleTo(&gallery));
    gallery.findChild<QSpinBox*>(QStringLiteral("strokes"))->setValue(2);

    const std::vector<QPoint> upwards{{50, 110}, {50, 60}, {50, 10}};
    const std::vector<QPoint> downwards{{50, 10}, {50, 60}, {50, 110}};
    const auto count = [&](const char* row) { return In<QLabel>(gallery, row, "count")->text(); };
    CWindowScript script;
    script.Then([&](QWidget* top) {
        auto* guide = qobject_cast<CGuidedTeaching*>(top);
        if (guide == nullptr)
            return false;
        EXPECT_EQ(guide->parentWidget(), &gallery);
        EXPECT_EQ(guide->windowModality(), Qt::WindowModal) << "modal to the gallery";
        QWidget* canvas = guide->findChild<QWidget*>(QStringLiteral("canvas"));
        auto* title = guide->findChild<QLabel*>(QStringLiteral("title"));
        auto* question = guide->findChild<QWidget*>(QStringLiteral("question"));
        const auto click = [&](const char* name) {
            QTest::mouseClick(guide->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        };
        EXPECT_FALSE(guide->findChild<QPushButton*>(QStringLiteral("redo"))->isEnabled()) << "nothing to take back";

        DrawStroke(canvas, downwards);
        EXPECT_TRUE(question->isVisible());
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("questionText"))->text(),
                  QStringLiteral("Ce trait ressemble à « down » : le garder pour « up » ?"));
        EXPECT_FALSE(canvas->isEnabled()) << "no stroke until it is answered";
        click("drawAgain");
        EXPECT_FALSE(question->isVisible());
        EXPECT_EQ(ReadBytes("examples.txt"), QByteArray()) << "drawn again: not taught";

        DrawStroke(canvas, upwards);
        EXPECT_EQ(count("gesture:up"), QStringLiteral("1 exemple")) << "the gallery follows each stroke";
        DrawStroke(canvas, downwards);
        click("keep");
        EXPECT_EQ(count("gesture:up"), QStringLiteral("2 exemples"));
        EXPECT_EQ(title->text(), QStringLiteral("étoile"));

        click("redo");
        EXPECT_EQ(title->text(), QStringLiteral("up")) << "back to the stroke taken back";
        EXPECT_EQ(count("gesture:up"), QStringLiteral("1 exemple"));
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("progress"))->text(),
                  QStringLiteral("Geste 1 sur 2 : dessinez-le à droite, trait 2 sur 2."));

        click("skip");
        EXPECT_EQ(title->text(), QStringLiteral("étoile"));
        // Only the gallery and the guide are open.
        int shown = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            shown += window->isVisible() && window->isWindow() ? 1 : 0;
        EXPECT_EQ(shown, 2);
        click("skip");
        EXPECT_TRUE(guide->findChild<QWidget*>(QStringLiteral("offer"))->isVisible()) << "past the last gesture";
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("offerText"))->text(),
                  QStringLiteral("1 exemple enseigné. Apprendre du réseau avec eux et le sauvegarder maintenant ?"));
        click("later");
        return true;
    });
    Click(teachButton);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(ReadBytes("examples.txt").count('\n'), 1);
    EXPECT_EQ(count("gesture:up"), QStringLiteral("1 exemple"));
    EXPECT_TRUE(In<QCheckBox>(gallery, "gesture:up", "tick")->isChecked()) << "the ticks stay";
}

// From the window: a whole walk, the offer taken, and the network trained and saved with the new
// gesture as an output.
TEST_F(GestureGalleryTest, TheWindowsGuidedTeachingTrainsAndSavesWhenAsked)
{
    CEnvironmentVariable bus("IVYBUS", FreeBusAddress().c_str());
    CTarloApp* app = static_cast<CTarloApp*>(QCoreApplication::instance());
    ASSERT_TRUE(app->InitInstance());
    CMainFrame* frame = app->MainFrame();
    WriteBytes("gestures.txt", "up\ndown\nétoile\n");
    frame->View()->ReloadGestureSet();
    CWindowScript script;
    ThenTeach(script, 1, {"gesture:up", "gesture:down", "gesture:étoile"});
    script.Then([&](QWidget* top) {
        auto* guide = qobject_cast<CGuidedTeaching*>(top);
        if (guide == nullptr)
            return false;
        QWidget* canvas = guide->findChild<QWidget*>(QStringLiteral("canvas"));
        // The network of the window may think one of these another gesture: kept all the same.
        const auto drawAndKeep = [&](const std::vector<QPoint>& points) {
            DrawStroke(canvas, points);
            if (guide->findChild<QWidget*>(QStringLiteral("question"))->isVisible())
                QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("keep")), Qt::LeftButton);
        };
        drawAndKeep({{50, 10}, {50, 60}, {50, 110}});
        drawAndKeep({{50, 110}, {50, 60}, {50, 10}});
        drawAndKeep({{10, 10}, {40, 40}, {70, 10}, {10, 30}});
        // The network is trained while the guide says so, and the guide then closes.
        auto* pages = guide->findChild<QStackedWidget*>(QStringLiteral("pages"));
        QObject::connect(guide, &CGuidedTeaching::trainAndSaveRequested,
                         [&] { EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("training")); });
        QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("trainAndSave")), Qt::LeftButton);
        return true;
    });
    EXPECT_TRUE(RunGallery(frame, script));
    EXPECT_EQ(ReadBytes("examples.txt").count('\n'), 3);
    EXPECT_EQ(frame->View()->NetworkSet().Count(), 3u) << "trained on the file's set";
    CGestureNetwork saved;
    ASSERT_TRUE(saved.LoadNetwork("test.dat"));
    EXPECT_EQ(saved.GestureSet().Names(), (std::vector<std::string>{"up", "down", "étoile"}));
    app->ExitInstance();
}

// From the window, with a network that knows an X: an X drawn in the guide ends at its second
// release, as in the window, and is taught as one line with " | "; a lone "up" drawn for the X is
// named by the gesture recognition and asked about.
TEST_F(GestureGalleryTest, TheWindowsGuideEndsAndChecksAGestureOfSeveralStrokesAsTheWindowDoes)
{
    CEnvironmentVariable bus("IVYBUS", FreeBusAddress().c_str());
    CTarloApp* app = static_cast<CTarloApp*>(QCoreApplication::instance());
    ASSERT_TRUE(app->InitInstance());
    CMainFrame* frame = app->MainFrame();
    const auto line = [](QPoint from, QPoint to) {
        std::vector<QPoint> points;
        for (int i = 0; i <= 8; ++i)
            points.push_back(from + (to - from) * i / 8);
        return points;
    };
    WriteBytes("gestures.txt", "up\nX\n");
    ASSERT_TRUE(AppendExample(
        kExamplesFileName, "X",
        CStrokesView{CPointArray{{0, 0}, {50, 50}, {100, 100}, {100, 0}, {50, 50}, {0, 100}}, CStrokeBreaks{3}},
        nullptr));
    ASSERT_TRUE(AppendExample(kExamplesFileName, "up", TemplateStroke(0, CPoint{100, 300}), nullptr));
    frame->View()->ReloadGestureSet();
    ASSERT_TRUE(frame->View()->OnTrainNetwork());
    ASSERT_TRUE(frame->View()->Network().HasMultistrokeGestures());
    const QByteArray before = ReadBytes("examples.txt");
    CWindowScript script;
    ThenTeach(script, 2, {"gesture:X"});
    script.Then([&](QWidget* top) {
        auto* guide = qobject_cast<CGuidedTeaching*>(top);
        if (guide == nullptr)
            return false;
        QWidget* canvas = guide->findChild<QWidget*>(QStringLiteral("canvas"));
        DrawStroke(canvas, line(QPoint(40, 40), QPoint(140, 140)));
        EXPECT_EQ(ReadBytes("examples.txt"), before) << "an X may go on";
        DrawStroke(canvas, line(QPoint(140, 40), QPoint(40, 140)));
        const QByteArray after = ReadBytes("examples.txt");
        EXPECT_TRUE(after.startsWith(before));
        const QByteArray added = after.mid(before.size());
        EXPECT_TRUE(added.startsWith("X\t40,40 ") && added.contains(" | 140,40 ") && added.count('\n') == 1)
            << added.toStdString();
        DrawStroke(canvas, line(QPoint(200, 200), QPoint(200, 60)));
        EXPECT_TRUE(guide->findChild<QWidget*>(QStringLiteral("question"))->isVisible());
        EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("questionText"))->text(),
                  QStringLiteral("Ce geste ressemble à « up » : le garder pour « X » ?"));
        QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("drawAgain")), Qt::LeftButton);
        QTest::keyClick(guide, Qt::Key_Escape);
        QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("later")), Qt::LeftButton);
        return true;
    });
    EXPECT_TRUE(RunGallery(frame, script));
    EXPECT_EQ(ReadBytes("examples.txt").count('\n'), 3);
    app->ExitInstance();
}

TEST(NewGestureDlgTest, RefusesNamesThatCannotJoinTheSetAndSaysWhy)
{
    CGestureSet set;
    ASSERT_TRUE(CGestureSet::FromNames({"up", "down", "étoile"}, set));
    const struct {
        const char* name;
        const char* refusal; // "" for a good name
    } rows[] = {
        {"copier", ""},
        {"circle", ""}, // a built-in out of the set comes back
        {"écrire à 2 mains_v1.0", ""},
        {"étoile", "« étoile » est déjà un geste du jeu."},
        {"up", "« up » est déjà un geste du jeu."},
        {"", "Ce nom ne convient pas : le nom est vide."},
        {"abcdefghijabcdefghijabcdefghijabcdefghijk", "Ce nom ne convient pas : le nom dépasse 40 caractères."},
        {"étéétéétéétéétéétéétéétéétéétéétéétéétéx",
         "Ce nom ne convient pas : le nom dépasse 40 octets (une lettre accentuée en compte 2, d'autres 3 ou 4)."},
        {"a/b", "Ce nom ne convient pas : le caractère « / » n'est pas permis : un nom est fait de lettres, de "
                "chiffres, d'espaces et de « - », « _ », « . »."},
        {"a\tb", "Ce nom ne convient pas : le caractère U+0009 n'est pas permis : un nom est fait de lettres, de "
                 "chiffres, d'espaces et de « - », « _ », « . »."},
        {" copier", "Ce nom ne convient pas : le nom commence ou finit par une espace."},
        {"copier ", "Ce nom ne convient pas : le nom commence ou finit par une espace."},
        {"unknown", "Ce nom ne convient pas : c'est ce que Tarlo écrit pour un tracé resté sans nom ou "
                    "qu'il ne peut pas lire."},
        {"Rejected", "Ce nom ne convient pas : c'est ce que Tarlo écrit pour un tracé resté sans nom ou "
                     "qu'il ne peut pas lire."},
        {"Circle", "Ce nom ne convient pas : c'est le geste « circle » écrit autrement."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString refusal = CNewGestureDlg::Refusal(QString::fromUtf8(row.name), set);
        EXPECT_EQ(refusal.toStdString(), row.refusal);
    }
}

// A refused name keeps the dialog open with the reason; a good one closes it.
TEST(NewGestureDlgTest, StaysOpenOnARefusedName)
{
    CNewGestureDlg dialog{CGestureSet()};
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nouveau geste"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("ok"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->text(), QStringLiteral("Annuler"));
    CWindowScript script;
    script.Then(CWindowScript::TypeLine("tarlo::CNewGestureDlg", "name", QStringLiteral("Circle")));
    script.Then([](QWidget* top) {
        auto* refusal = top->findChild<QLabel*>(QStringLiteral("refusal"));
        EXPECT_TRUE(refusal->isVisible());
        EXPECT_TRUE(refusal->text().contains(QStringLiteral("écrit autrement")));
        return true;
    });
    script.Then(CWindowScript::TypeLine("tarlo::CNewGestureDlg", "name", QStringLiteral("copier")));
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(dialog.Name(), QStringLiteral("copier"));
}

// The name is checked as it is typed: OK stays disabled while it is empty or refused, the refusal
// wraps and the dialog grows to show it whole; a trailing space is trimmed, not refused.
TEST(NewGestureDlgTest, ChecksTheNameAsItIsTyped)
{
    CGestureSet set;
    ASSERT_TRUE(CGestureSet::FromNames({"up", "étoile"}, set));
    CNewGestureDlg dialog(set);
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
    auto* refusal = dialog.findChild<QLabel*>(QStringLiteral("refusal"));
    EXPECT_FALSE(ok->isEnabled()) << "no name yet";
    const int emptyHeight = dialog.height();
    const struct {
        const char* typed;
        bool accepted;
    } rows[] = {
        {"étoile", false}, {"a/b", false}, // the longest refusal here, over several lines
        {"", false},       {"copier ", true}, {"copier", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        name->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(ok->isEnabled(), row.accepted);
        EXPECT_EQ(refusal->isVisible(), !row.accepted && *row.typed != '\0');
        if (refusal->isVisible()) {
            EXPECT_TRUE(refusal->wordWrap());
            EXPECT_GE(refusal->height(), refusal->heightForWidth(refusal->width())) << "shown whole";
            EXPECT_GT(dialog.height(), emptyHeight) << "the dialog grew";
        }
    }
    EXPECT_EQ(dialog.Name(), QStringLiteral("copier"));
    name->setText(QStringLiteral("copier "));
    EXPECT_EQ(dialog.Name(), QStringLiteral("copier")) << "the trailing space trimmed";
}

} // namespace
} // namespace tarlo
