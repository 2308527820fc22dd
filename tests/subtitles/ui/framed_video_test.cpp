#include "subtitles/ui/framed_video.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// A 16:9 picture, red on the left half and blue on the right.
QImage landscapePicture() {
  QImage picture(160, 90, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  QPainter(&picture).fillRect(80, 0, 80, 90, Qt::blue);
  return picture;
}

QImage paintInPortraitBox(const QString &frame, FrameFill fill) {
  QImage canvas(90, 160, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  paintFramedVideo(painter, QRectF(0, 0, 90, 160), landscapePicture(), frame, fill);
  return canvas;
}

}  // namespace

TEST(FramedVideo, CropFillsTheBoxWithoutBands) {
  const QImage image = paintInPortraitBox("9:16", FrameFill::crop);
  for (int y = 0; y < 160; y += 8)
    for (int x : {0, 30, 60, 89}) EXPECT_EQ(qAlpha(image.pixel(x, y)), 255);
  // Only the middle of the picture is left: red on the left, blue on the right.
  EXPECT_EQ(image.pixel(10, 80), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(80, 80), qRgb(0, 0, 255));
}

TEST(FramedVideo, BlackFitsThePictureBetweenBlackBands) {
  const QImage image = paintInPortraitBox("9:16", FrameFill::black);
  // The picture is 90 × 50.6, centred: bands above and below.
  EXPECT_EQ(image.pixel(45, 5), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(45, 155), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(5, 80), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(85, 80), qRgb(0, 0, 255));
}

TEST(FramedVideo, BlurFillsTheBandsWithABlurredStretchedCopy) {
  const QImage image = paintInPortraitBox("9:16", FrameFill::blur);
  const QRgb band = image.pixel(45, 5);
  EXPECT_EQ(qAlpha(band), 255);
  EXPECT_GT(qRed(band), 60);  // the red and blue halves run into each other
  EXPECT_GT(qBlue(band), 60);
  EXPECT_GT(qRed(image.pixel(2, 5)), 200);  // far from the seam the band keeps its colour
  EXPECT_EQ(image.pixel(5, 80), qRgb(255, 0, 0));
}

TEST(FramedVideo, SourceFrameShowsThePlainVideo) {
  const QImage image = paintInPortraitBox("source", FrameFill::blur);
  EXPECT_EQ(qAlpha(image.pixel(45, 5)), 0);
  EXPECT_EQ(image.pixel(5, 80), qRgb(255, 0, 0));
}

TEST(FramedVideo, FittedRectangles) {
  EXPECT_EQ(fittedRect({160, 90}, QRectF(0, 0, 90, 160), false), QRectF(0, 80 - 25.3125, 90, 50.625));
  EXPECT_EQ(fittedRect({160, 90}, QRectF(0, 0, 90, 160), true).size(), QSizeF(160.0 * 160 / 90, 160));
}
