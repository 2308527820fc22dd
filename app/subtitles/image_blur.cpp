#include "subtitles/image_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vexila {

namespace {

// Radii of three box blurs whose succession has the variance of a Gaussian of `sigma`
// (boxes of widths wl and wl + 2 mixed so that the variances add up to sigma²).
std::array<int, 3> boxRadii(double sigma) {
  const int passes = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1);
  int wl = int(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) / (-4.0 * wl - 4);
  const int m = int(std::round(mIdeal));
  std::array<int, 3> radii{};
  for (int i = 0; i < passes; ++i) radii[i] = ((i < m ? wl : wu) - 1) / 2;
  return radii;
}

// One box blur of radius r along a line of n pixels, `stride` apart (in uint32 units),
// from `src` into `dst`; pixels beyond the ends repeat the end pixels.
void boxLine(const uint32_t *src, uint32_t *dst, int n, int stride, int r) {
  const int width = 2 * r + 1;
  auto at = [&](int i) { return src[std::clamp(i, 0, n - 1) * stride]; };
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int i = -r - 1; i < r; ++i) {
    const uint32_t p = at(i);
    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
  }
  for (int i = 0; i < n; ++i) {
    const uint32_t in = at(i + r), out = at(i - r - 1);
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c) {
      sum[c] += ((in >> (8 * c)) & 0xFF);
      sum[c] -= ((out >> (8 * c)) & 0xFF);
      value |= ((sum[c] + width / 2) / width) << (8 * c);
    }
    dst[i * stride] = value;
  }
}

// Three box passes along every row (horizontal) or every column (vertical).
void blurDirection(QImage &image, const std::array<int, 3> &radii, bool horizontal) {
  const int lines = horizontal ? image.height() : image.width();
  const int n = horizontal ? image.width() : image.height();
  const int step = horizontal ? 1 : int(image.bytesPerLine() / 4);
  std::vector<uint32_t> a(n), b(n);
  for (int line = 0; line < lines; ++line) {
    uint32_t *base = horizontal ? reinterpret_cast<uint32_t *>(image.scanLine(line))
                                : reinterpret_cast<uint32_t *>(image.bits()) + line;
    for (int i = 0; i < n; ++i) a[i] = base[i * step];
    boxLine(a.data(), b.data(), n, 1, radii[0]);
    boxLine(b.data(), a.data(), n, 1, radii[1]);
    boxLine(a.data(), b.data(), n, 1, radii[2]);
    for (int i = 0; i < n; ++i) base[i * step] = b[i];
  }
}

}  // namespace

QImage gaussianBlur(const QImage &image, double sigma) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (sigma <= 0 || result.isNull()) return result;
  const std::array<int, 3> radii = boxRadii(sigma);
  blurDirection(result, radii, true);
  blurDirection(result, radii, false);
  return result;
}

}  // namespace vexila
