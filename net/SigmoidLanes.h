// The logistic function of many net inputs at once, for the batch forward pass: each result is
// bit for bit what Sigmoid gives, rounded to float, but almost none of them needs the library's
// exp (see SigmoidLanes.cpp).
#pragma once

#include <cstddef>

namespace tarlo {

// values[t] for t < count: a net input (a float held in a double) becomes
// static_cast<float>(Sigmoid(net input)), held in a double; the bits are the same for every
// input, NaNs and infinities included.
void SigmoidLanes(double* values, std::size_t count);

// Whether the batch passes take their AVX2 variants (four lanes per instruction instead of
// two): on a processor that has AVX2, unless SetAvx2Lanes(false) turned them off, as the tests
// do to run the other variants. Networks choose their layers' variants when they are made.
bool Avx2Lanes();
void SetAvx2Lanes(bool on);

} // namespace tarlo
