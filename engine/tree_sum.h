// The reference engine's order for adding 16 floats, which sums of squares
// and dot products must keep to give the same bits.
#pragma once

namespace mvw {

// Halves 8+8, then 4+4, then (0+2)+(1+3).
inline float tree_sum16(const float* v) {
    float t8[8], t4[4];
    for (int i = 0; i < 8; ++i) t8[i] = v[8 + i] + v[i];
    for (int i = 0; i < 4; ++i) t4[i] = t8[4 + i] + t8[i];
    return (t4[0] + t4[2]) + (t4[1] + t4[3]);
}

}  // namespace mvw
