// The one process-wide pseudo-random source: integers uniform over 0..32767, never seeded, so
// every program start replays the same sequence and the first training run of a process gives
// the same weights on every machine. Only Randomize and the example generator draw from it.
#pragma once

#include <cstdint>

namespace tarlo {

inline constexpr int kRandomMax = 32767;

class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    // The next integer of the sequence, 0..kRandomMax inclusive.
    virtual int Next() = 0;
};

// Linear congruential generator: state starts at 1; each draw sets
// state = state * 214013 + 2531011 (mod 2^32) and returns (state >> 16) & 0x7FFF.
class CLinearCongruentialSource final : public IRandomSource {
public:
    int Next() override
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFFu);
    }
    std::uint32_t m_state = 1;
};

// Draws from the current process-wide source.
int DrawRandom();

// Replaces the process-wide source (tests replay or script it); nullptr restores the process's
// own generator, which keeps its state. Returns the source that was current. The choice is the
// calling thread's own: a thread that trains in the background sets a source of its own first,
// as the process's generator is for one thread only.
IRandomSource* SetRandomSource(IRandomSource* source);

} // namespace tarlo
