#pragma once

#include "media/plane_scaling.h"

#include <array>
#include <cstdint>

namespace vexila::media {

// A soft Gaussian look at box-filter cost: three box passes whose widths are chosen
// so that their variances add up to sigma², each pass separable and O(1) per pixel.

// Odd box widths (one per pass) whose cascade approximates a Gaussian of sigma.
std::array<int, 3> gaussianBoxWidths(double sigma);

// Blurs one 8-bit plane in place; pixels beyond the edges repeat the edge pixels,
// so the borders keep their colour instead of fading to black.
void gaussianBlurPlane(const Plane &plane, double sigma);

}  // namespace vexila::media
