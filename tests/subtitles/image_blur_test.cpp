/*
 * Checks gaussianBlur on premultiplied ARGB images: a uniform picture stays exactly uniform even
 * at its corners, a one-pixel line spreads with the requested standard deviation, and a sigma of
 * zero returns the image unchanged.
 */
#include "subtitles/image_blur.h"

#include <QColor>

#include <cmath>
#include <gtest/gtest.h>

using namespace vexila;

TEST(ImageBlur, KeepsAUniformPictureUniformUpToItsEdges) {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(200, 100, 50));
  const QImage blurred = gaussianBlur(image, 6);
  ASSERT_EQ(blurred.size(), image.size());
  // The corners must keep the exact colour as well as the centre, so the blur does not darken the
  // picture toward its borders.
  for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
    EXPECT_EQ(blurred.pixel(p), image.pixel(p)) << p.x() << "," << p.y();
}

TEST(ImageBlur, SpreadsALineLikeAGaussianOfTheGivenSigma) {
  QImage image(201, 5, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 0; y < 5; ++y) image.setPixel(100, y, qRgba(255, 255, 255, 255));
  const double sigma = 8;
  const QImage blurred = gaussianBlur(image, sigma);
  double total = 0, variance = 0;
  for (int x = 0; x < 201; ++x) {
    const double a = qAlpha(blurred.pixel(x, 2));
    total += a;
    // The alpha-weighted second moment about column 100 is the squared spread, so its square root
    // should come out near sigma.
    variance += a * (x - 100) * (x - 100);
  }
  EXPECT_NEAR(std::sqrt(variance / total), sigma, 0.8);
  EXPECT_LT(qAlpha(blurred.pixel(100, 2)), 40);  // the line's energy is spread out
}

TEST(ImageBlur, ZeroSigmaGivesThePictureBack) {
  QImage image(3, 3, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  EXPECT_EQ(gaussianBlur(image, 0), image);
}
