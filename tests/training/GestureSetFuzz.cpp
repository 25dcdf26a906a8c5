// libFuzzer entry for gestures.txt: the set's text (and the examples file read with the set it
// gives). A set that parses must write back to a text that parses to the same set, and every
// name in it must pass the naming rule.
#include "gesture/GestureSet.h"
#include "training/ExamplesFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tarlo;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    CGestureSet set;
    std::string error;
    CGestureSetError failure;
    if (ParseGestureSet(data, set, &error, &failure)) {
        Check(set.Count() >= kMinGestureCount && set.Count() <= kMaxGestureCount);
        for (const std::string& name : set.Names())
            Check(CheckGestureName(name).ok);
        CGestureSet again;
        Check(ParseGestureSet(GestureSetText(set), again) && again == set);
    } else {
        Check(!error.empty() && failure.kind != CGestureSetError::EKind::None);
    }
    CheckGestureName(data.substr(0, 64));
    // The same bytes as an examples file of that set (the default one when they made none).
    std::vector<CExample> examples;
    if (ParseExamples(data, set, examples)) {
        for (const CExample& example : examples)
            Check(example.gestureClass >= 0 && static_cast<std::size_t>(example.gestureClass) < set.Count());
    }
    return 0;
}
