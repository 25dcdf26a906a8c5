#include "RandomSource.h"

namespace tarlo {

namespace {
CLinearCongruentialSource g_processSource;
// Per thread, so that a run on a worker thread draws only from the source it set there.
thread_local IRandomSource* g_current = &g_processSource;
} // namespace

int DrawRandom() { return g_current->Next(); }

IRandomSource* SetRandomSource(IRandomSource* source)
{
    IRandomSource* previous = g_current;
    g_current = source != nullptr ? source : &g_processSource;
    return previous;
}

} // namespace tarlo
