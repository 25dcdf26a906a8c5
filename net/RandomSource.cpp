/*
 * Sends each draw through a replaceable pointer that starts at the built-in generator, so a swap
 * takes effect on the next draw.
 */
#include "RandomSource.h"

namespace tarlo {

namespace {
CLinearCongruentialSource g_processSource;
IRandomSource* g_current = &g_processSource;
} // namespace

int DrawRandom() { return g_current->Next(); }

IRandomSource* SetRandomSource(IRandomSource* source)
{
    IRandomSource* previous = g_current;
    g_current = source != nullptr ? source : &g_processSource;
    return previous;
}

} // namespace tarlo
