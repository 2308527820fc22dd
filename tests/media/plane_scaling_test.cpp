/*
 * Tests the plane resampling and blur functions on small byte grids, comparing single samples
 * against hand-worked values. Samples owns a byte buffer and a Plane that points into it, with
 * rows packed so that each row starts exactly width bytes after the previous one. Shrinking is
 * checked for block averaging, enlarging for interpolation inside a chosen region, and the box
 * blur for how closely its passes match a Gaussian and how it treats a sharp step.
 */
#include "media/plane_scaling.h"

#include "media/box_blur.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace vexila;

using namespace media;

namespace {

struct Samples {
  // Declared before plane on purpose: members are built in declaration order, so bytes must
  // already hold its data when plane takes bytes.data().
  std::vector<std::uint8_t> bytes;
  Plane plane;
  Samples(int width, int height, std::vector<std::uint8_t> values)
      : bytes(std::move(values)), plane{bytes.data(), width, width, height} {}
  int at(int x, int y) const { return bytes[std::size_t(y) * plane.linesize + x]; }
};

}  // namespace

TEST(PlaneScaling, ShrinkAveragesTheBlockUnderEachSampleAndRepeatsWhereASideGrows) {
  Samples from(4, 1, {10, 20, 100, 200});
  Samples to(2, 2, std::vector<std::uint8_t>(4));
  // Each output column covers two source columns, so (10+20)/2 = 15 and (100+200)/2 = 150. The
  // single source row is repeated into both output rows.
  shrinkByArea(from.plane, to.plane);
  EXPECT_EQ(to.at(0, 0), 15);
  EXPECT_EQ(to.at(1, 0), 150);
  EXPECT_EQ(to.at(0, 1), 15);
  EXPECT_EQ(to.at(1, 1), 150);
}

TEST(PlaneScaling, EnlargeInterpolatesAndWritesOnlyItsRegion) {
  Samples from(2, 1, {0, 200});
  Samples to(4, 2, std::vector<std::uint8_t>(8, 7));
  // The region {0, 1, 4, 1} covers row 1 only, which is why row 0 keeps its fill of 7. The
  // expected values fit sample centres mapped back to the source: x=1 lands a quarter of the way
  // from 0 to 200, which gives 50.
  enlargeBilinear(from.plane, to.plane, {0, 1, 4, 1});
  EXPECT_EQ(to.at(0, 1), 0);   // beyond the first centre: clamped
  EXPECT_EQ(to.at(1, 1), 50);  // a quarter of the way
  EXPECT_EQ(to.at(2, 1), 150);
  EXPECT_EQ(to.at(3, 1), 200);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(to.at(x, 0), 7);
}

TEST(BoxBlur, WidthsMatchTheGaussianVarianceAndEdgesKeepTheirColour) {
  for (double sigma : {2.0, 4.5, 10.0}) {
    double variance = 0;
    // A box of width w has variance (w²−1)/12, and the variances of the successive passes add up.
    // Their square root must come within 25% of sigma.
    for (int width : gaussianBoxWidths(sigma)) variance += (double(width) * width - 1) / 12;
    EXPECT_NEAR(std::sqrt(variance), sigma, 0.25 * sigma) << sigma;
  }
  // A step from 0 to 200 turns into a symmetric ramp; flat areas and borders stay put.
  std::vector<std::uint8_t> values(64 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 32; x < 64; ++x) values[y * 64 + x] = 200;
  Samples step(64, 4, values);
  gaussianBlurPlane(step.plane, 3.0);
  EXPECT_EQ(step.at(0, 0), 0);
  EXPECT_EQ(step.at(63, 3), 200);
  // The blur is symmetric around the edge at columns 31/32, so the two samples beside it should
  // sum to about 200.
  EXPECT_NEAR(step.at(31, 2) + step.at(32, 2), 200, 4);
  EXPECT_GT(step.at(30, 1), 5);
  EXPECT_LT(step.at(33, 1), 195);
}
