// e^x in single precision the way vectorised math libraries compute it, with
// a fixed sequence of roundings so that the vector and the scalar forms give
// the same bits on every machine.
#pragma once

#include <cstdint>

namespace mvw {

// e^x: n = round(x / ln 2), r = x - n ln 2 (ln 2 in two parts), a degree-5
// polynomial p(r) ~ e^r, then p * 2^n rounded once. Within 2.5 units in the
// last place of the exact value up to x = 88; 0 below -104 and for NaN,
// infinity above 88.
float exp_poly(float x);

// out[i] = exp_poly(x[i] - shift) for i < n; out may be x.
void exp_poly_shifted(const float* x, float shift, float* out, int64_t n);

}  // namespace mvw
