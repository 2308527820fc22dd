#pragma once

#include <cstdint>

namespace vexila::media {

// Plain 8-bit sample planes and the two resamplings the blurred fill needs, cheap
// enough to run on every frame.
struct Plane {
  std::uint8_t *data = nullptr;
  int linesize = 0;
  int width = 0;
  int height = 0;
};

struct PlaneRegion {
  int x = 0, y = 0, width = 0, height = 0;
};

// Shrinks `from` into `to`: each target sample is the mean of the block of source
// samples it covers (the whole picture stretched over the target, sides independent).
void shrinkByArea(const Plane &from, const Plane &to);

// Enlarges `from` over the whole of `to` with bilinear interpolation, writing only the
// target samples inside `region`.
void enlargeBilinear(const Plane &from, const Plane &to, PlaneRegion region);

}  // namespace vexila::media
