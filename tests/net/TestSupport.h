// Helpers shared by the tests of net/ and training/: random sources that a test controls, and
// straightforward forms of the network's arithmetic (one neuron, one pass at a time, written
// from the formulas and never optimised) that serve as the oracle for the library's fast paths.
#pragma once

#include "net/Perceptron.h"
#include "net/RandomSource.h"
#include "tests/net/ReferenceKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace tarlo::test {

// Makes `source` the process-wide random source for one scope.
class CRandomSourceScope {
public:
    explicit CRandomSourceScope(IRandomSource& source) : m_previous(SetRandomSource(&source)) {}
    ~CRandomSourceScope() { SetRandomSource(m_previous); }
    CRandomSourceScope(const CRandomSourceScope&) = delete;
    CRandomSourceScope& operator=(const CRandomSourceScope&) = delete;

private:
    IRandomSource* m_previous;
};

// The process's generator as it is at program start, counting its draws.
class CCountingSource final : public IRandomSource {
public:
    int Next() override
    {
        ++m_draws;
        return m_generator.Next();
    }
    CLinearCongruentialSource m_generator;
    std::size_t m_draws = 0;
};

// Draw number n (0-based) answers script(n); a test fails if it draws past `limit`.
class CScriptedSource final : public IRandomSource {
public:
    CScriptedSource(std::vector<int> values) : m_values(std::move(values)) {}
    int Next() override
    {
        if (m_draws >= m_values.size()) {
            ADD_FAILURE() << "more draws than scripted (" << m_values.size() << ")";
            return 0;
        }
        return m_values[m_draws++];
    }
    std::vector<int> m_values;
    std::size_t m_draws = 0;
};

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline ::testing::AssertionResult SameBits(const CFloatArray& a, const CFloatArray& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i]))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a[i] << " and " << b[i] << " (of " << a.size() << ")";
    return ::testing::AssertionSuccess();
}

// Deterministic values uniform in [lo, hi].
inline CFloatArray RandomFloats(std::size_t count, float lo, float hi, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> distribution(lo, hi);
    CFloatArray values(count);
    for (float& value : values)
        value = distribution(engine);
    return values;
}

} // namespace tarlo::test
