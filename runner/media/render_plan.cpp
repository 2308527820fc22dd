/*
 * Pure helpers that turn source properties into the burn-in's output geometry and frame rate.
 */
#include "media/render_plan.h"

#include <algorithm>
#include <cmath>

namespace vexila::media {
namespace {

// Rounds to the nearest even number: 721.3 becomes 722, and 0.4 becomes 0 and is raised to 2.
int evenAtLeastTwo(double side) { return static_cast<int>(std::max<std::int64_t>(2, 2 * roundHalfAway(side / 2.0))); }

}  // namespace

std::int64_t roundHalfAway(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::round(value));
}

Fill fillFromName(const std::string &name) {
  if (name == "crop") return Fill::Crop;
  if (name == "black") return Fill::Black;
  if (name == "blur") return Fill::Blur;
  return Fill::Stretch;
}

// Any other value, including negative angles, counts as upright.
int orientationForRotation(int clockwiseDegrees) {
  switch (clockwiseDegrees) {
    case 90:
      return 6;
    case 180:
      return 3;
    case 270:
      return 8;
    default:
      return 1;
  }
}

PixelSize renderSize(PixelSize display, const std::optional<OutputFrame> &frame, std::optional<int> shortSide) {
  if (frame) return {frame->width, frame->height};
  double width = std::abs(display.width), height = std::abs(display.height);
  const double shorter = std::min(width, height);
  // For a display of 1920×1080 and a short side of 720, the scale is 2/3, giving 1280×720; a zero
  // side skips scaling instead of dividing by zero.
  if (shortSide && shorter > 0) {
    const double scale = *shortSide / shorter;
    width *= scale;
    height *= scale;
  }
  return {evenAtLeastTwo(width), evenAtLeastTwo(height)};
}

// An unknown rate of 0 becomes 24, and 120 becomes 60.
int outputFrameRate(std::int64_t nominalFps) { return static_cast<int>(std::clamp<std::int64_t>(nominalFps, 24, 60)); }

}  // namespace vexila::media
