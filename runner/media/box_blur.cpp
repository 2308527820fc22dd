/*
 * Blurs an 8-bit plane in place with three cascaded box filters. gaussianBoxWidths picks odd
 * widths, then gaussianBlurPlane runs each width as a horizontal pass per row through boxPass and
 * a vertical pass over all columns through boxPassColumns. Both passes clamp indices to the
 * nearest edge sample. The scratch vectors live across all passes, so each pass only refills them.
 */
#include "media/box_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexila::media {
namespace {

// One running-sum box pass over `count` samples spaced `stride` apart.
void boxPass(std::uint8_t *samples, int count, std::ptrdiff_t stride, int radius, std::vector<std::uint8_t> &line) {
  // The samples are copied out first because each output overwrites a sample that later windows
  // still need to read.
  line.resize(count);
  for (int i = 0; i < count; ++i) line[i] = samples[i * stride];
  const int width = 2 * radius + 1;
  auto at = [&](int i) { return static_cast<int>(line[std::clamp(i, 0, count - 1)]); };
  int sum = 0;
  // The first window spans −radius..radius; the clamp repeats sample 0 for the negative indices.
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  for (int i = 0; i < count; ++i) {
    // Adding width/2 rounds to nearest. For example, radius 1 and sum 10 give (10 + 1) / 3 = 3.
    samples[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
    sum += at(i + radius + 1) - at(i - radius);
  }
}

// Vertical pass done row by row with one running sum per column: stays in cache.
void boxPassColumns(std::uint8_t *data, int linesize, int width, int height, int radius,
                    std::vector<std::uint8_t> &copy, std::vector<int> &sums) {
  // The copy stops at the last row's width rather than a full linesize, so nothing past the
  // plane's last pixel is read.
  copy.assign(data, data + static_cast<std::size_t>(linesize) * (height - 1) + width);
  const int boxWidth = 2 * radius + 1;
  auto row = [&](int y) { return copy.data() + std::clamp(y, 0, height - 1) * linesize; };
  sums.assign(width, 0);
  for (int y = -radius; y <= radius; ++y) {
    const std::uint8_t *source = row(y);
    for (int x = 0; x < width; ++x) sums[x] += source[x];
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t *target = data + y * linesize;
    const std::uint8_t *entering = row(y + radius + 1);
    const std::uint8_t *leaving = row(y - radius);
    for (int x = 0; x < width; ++x) {
      target[x] = static_cast<std::uint8_t>((sums[x] + boxWidth / 2) / boxWidth);
      sums[x] += entering[x] - leaving[x];
    }
  }
}

}  // namespace

std::array<int, 3> gaussianBoxWidths(double sigma) {
  constexpr int passes = 3;
  // Example: sigma 2 gives ideal √17 ≈ 4.12, lower 3 and upper 5. lowerCount is (48 − 27 − 36 − 9)
  // / −16 = 1.5, which rounds to 2, so the widths are {3, 3, 5}.
  const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  const int upper = lower + 2;
  const double lowerCount =
      (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0);
  const int m = static_cast<int>(std::lround(lowerCount));
  std::array<int, 3> widths{};
  for (int i = 0; i < passes; ++i) widths[i] = i < m ? lower : upper;
  return widths;
}

void gaussianBlurPlane(const Plane &plane, double sigma) {
  const auto [data, linesize, width, height] = plane;
  if (width <= 0 || height <= 0 || sigma <= 0) return;
  std::vector<std::uint8_t> line, copy;
  std::vector<int> sums;
  for (int boxWidth : gaussianBoxWidths(sigma)) {
    const int radius = boxWidth / 2;
    // Width 1 leaves the plane unchanged, so it is skipped. At sigma 0.5 all three widths are 1
    // and nothing is done.
    if (radius == 0) continue;
    for (int y = 0; y < height; ++y) boxPass(data + y * linesize, width, 1, radius, line);
    boxPassColumns(data, linesize, width, height, radius, copy, sums);
  }
}

}  // namespace vexila::media
