// Preparing a training run from the set and examples files: a file that cannot be read trains
// nothing and hands back the network it was given; a network of the set read keeps its object
// (and with it its momentum); a new gesture without an example is refused.
#include "training/TrainingPreparation.h"

#include "tests/support/TempWorkingDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace tarlo {
namespace {

void Write(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(PrepareTraining, AFailureHandsBackTheNetworkItWasGiven)
{
    using EFailure = CPreparedTraining::EFailure;
    struct Case {
        const char* gestures; // null: no gestures.txt
        const char* examples; // null: no examples.txt
        EFailure failure;
        const char* why;
    };
    const Case cases[] = {
        {"circle\nup\n\x01\n", nullptr, EFailure::GestureSet, "a gesture set that cannot be read"},
        {nullptr, "circle\t1,2 3,x\n", EFailure::Examples, "examples that cannot be read"},
        {"circle\nstar\n", nullptr, EFailure::Untaught, "a new gesture nobody taught"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::CTempWorkingDirectory dir("tarlo-prepare");
        if (c.gestures != nullptr)
            Write("gestures.txt", c.gestures);
        if (c.examples != nullptr)
            Write("examples.txt", c.examples);
        auto current = std::make_unique<CGestureNetwork>();
        const CGestureNetwork* given = current.get();
        const CPreparedTraining prepared =
            PrepareTraining({.gestureSet = "gestures.txt", .examples = "examples.txt"}, std::move(current));
        EXPECT_EQ(prepared.failure, c.failure);
        EXPECT_FALSE(prepared.error.empty());
        EXPECT_EQ(prepared.network.get(), given) << "the window keeps the network it had";
        EXPECT_TRUE(prepared.network->GestureSet().IsDefault());
    }
}

TEST(PrepareTraining, TheNetworkOfTheSetReadKeepsItsObjectAndAnotherSetGetsANewOne)
{
    test::CTempWorkingDirectory dir("tarlo-prepare");
    Write("examples.txt", "circle\t0,0 10,0 10,10 0,10 0,0\n");
    auto current = std::make_unique<CGestureNetwork>();
    const CGestureNetwork* given = current.get();
    CPreparedTraining prepared =
        PrepareTraining({.gestureSet = "gestures.txt", .examples = "examples.txt"}, std::move(current));
    ASSERT_EQ(prepared.failure, CPreparedTraining::EFailure::None) << prepared.error;
    EXPECT_EQ(prepared.network.get(), given) << "no gestures.txt: the default set, the same network";
    EXPECT_EQ(prepared.network->TaughtStrokes().size(), 1u);
    ASSERT_EQ(prepared.network->TaughtExamples().size(), 1u);
    EXPECT_TRUE(prepared.network->TaughtExamples()[0].name.empty()) << "the file keeps gesture and points only";
    EXPECT_EQ(prepared.network->TaughtExamples()[0].line, 0);

    Write("gestures.txt", "circle\nstar\n");
    Write("examples.txt", "star\t0,0 10,0 5,10 0,0\n");
    prepared = PrepareTraining({.gestureSet = "gestures.txt", .examples = "examples.txt"}, std::move(prepared.network));
    ASSERT_EQ(prepared.failure, CPreparedTraining::EFailure::None) << prepared.error;
    EXPECT_NE(prepared.network.get(), given);
    EXPECT_EQ(prepared.network->GestureSet(), prepared.set);
    EXPECT_EQ(prepared.network->OutputCount(), 2u);

    // The same set with its new gesture untaught: refused, and its own network handed back.
    Write("examples.txt", "circle\t0,0 10,0 10,10 0,10 0,0\n");
    const CGestureNetwork* custom = prepared.network.get();
    prepared = PrepareTraining({.gestureSet = "gestures.txt", .examples = "examples.txt"}, std::move(prepared.network));
    EXPECT_EQ(prepared.failure, CPreparedTraining::EFailure::Untaught);
    EXPECT_EQ(prepared.untaughtGesture, 1);
    EXPECT_EQ(prepared.error, "cannot train: the new gesture 'star' has no example");
    EXPECT_EQ(prepared.network.get(), custom);
}

} // namespace
} // namespace tarlo
