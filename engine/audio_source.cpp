/*
 * Reads a caller-owned sample array, giving 0 for positions outside it and for samples that are
 * not finite.
 */
#include "audio_source.h"

#include <cmath>

namespace mvw {

void SampleBuffer::read(int64_t from, int64_t count, float* out) const {
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = from + i;
        const float x = at >= 0 && at < count_ ? samples_[at] : 0.0f;
        out[i] = std::isfinite(x) ? x : 0.0f;
    }
}

}  // namespace mvw
