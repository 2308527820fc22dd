#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexila::media {

// The geometry and timing of a burned-in output: how the source is turned
// upright, at which size it is rendered and at which constant frame rate.

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize &) const = default;
};

// How a picture of another shape fills the render size.
enum class Fill { Stretch, Crop, Black, Blur };

// "crop", "black" and "blur" name their modes; anything else stretches.
Fill fillFromName(const std::string &name);

// The requested output frame: its exact size and how the picture fills it.
struct OutputFrame {
  int width = 0;
  int height = 0;
  std::string fill;
};

// EXIF-style orientation for a clockwise turn in degrees: 6 a quarter turn
// clockwise, 8 anticlockwise, 3 a half turn, 1 upright.
int orientationForRotation(int clockwiseDegrees);

// The requested frame when given; otherwise the display size scaled so that its
// shorter side is shortSide (larger or smaller), each side made even and at least 2.
PixelSize renderSize(PixelSize display, const std::optional<OutputFrame> &frame, std::optional<int> shortSide);

// The source's nominal rate (already rounded; 0 when unknown) held to 24..60 frames per second.
int outputFrameRate(std::int64_t nominalFps);

// Rounds half away from zero, as every rounding of a burn-in does; 0 for NaN or infinity.
std::int64_t roundHalfAway(double value);

}  // namespace vexila::media
