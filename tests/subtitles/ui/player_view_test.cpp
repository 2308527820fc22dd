/*
 * Checks that the player view shows exactly the pixels of the whole overlay painted by paintFrame
 * over the blurred, framed video. The view keeps the overlay as separate parts from frameParts.
 * The cases cover cues with karaoke, a pinyin line, a hook title, a bar and a pop animation.
 */
#include "subtitles/ui/player_view.h"

#include "subtitles/subtitle_style.h"
#include "subtitles/ui/framed_video.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// A frame with detail everywhere, so that any pixel the overlay gets wrong shows.
QImage busyPicture(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, qRgb(x * 7 % 256, y * 3 % 256, (x + y) % 256));
  return picture;
}

}  // namespace

// The player keeps only the pieces of the overlay its parts touch; composited over a frame
// they must give the very pixels of the whole canvas drawn and laid over it.
TEST(PlayerView, OverlayPiecesMatchTheWholeCanvas) {
  const QSize box(540, 960);
  const Segments cues = {Segment{0, 4000, QStringLiteral("Mẹo thứ hai: quay ở nơi có ánh sáng tự nhiên"), {}, {}},
                         Segment{4000, 8000, QStringLiteral("你好，今天我们聊聊字幕。"), {}, {}}};
  const std::optional<QString> hook = QStringLiteral("5 mẹo làm phụ đề nhanh");
  // Returns one fixed reading for any text, so the pinyin line comes out the same in both
  // drawings.
  const PinyinOf pinyinOf = [](const QString &) { return QStringLiteral("nǐ hǎo, jīntiān wǒmen liáoliáo zìmù."); };
  const SubtitleStyle style = kDefaultStyle.copyWith({.bar = BarPos::bottom, .karaoke = true, .pinyin = true});
  struct Case {
    const char *name;
    SubtitleStyle style;
    FrameState state;
  };
  const Case cases[] = {
      {"karaoke", style, {0, 4, 1, -1, -2}},
      {"hook, bar and cue", style, {0, 1, 1, 1, 30}},
      {"hook over the cue", style.copyWith({.position = 0.66}), {0, -1, 1, 1, -2}},
      {"bar alone", style, {-1, -1, 1, -1, 79}},
      {"pinyin line", style, {1, -1, 1, -1, -2}},
      {"animated", style.copyWith({.animation = CueAnimation::pop}), {0, 2, 0.5, 0.5, 10}},
  };
  const QImage picture = busyPicture(box);
  PlayerView view;
  view.resize(box);
  view.setLoading(false);
  view.setPicture(picture);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda holds the case by reference, and the overlay is set again for each case before
    // the view is grabbed.
    view.setOverlay([&](QSizeF size) { return frameParts(size, c.state, cues, c.style, hook, pinyinOf); });
    ASSERT_TRUE(view.hasOverlay());
    const QImage shown = view.grab().toImage();

    QImage overlay(box, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent so that only what paintFrame draws covers the video below.
    overlay.fill(Qt::transparent);
    {
      QPainter painter(&overlay);
      paintFrame(painter, QSizeF(box), c.state, cues, c.style, hook, pinyinOf);
    }
    // Takes the format of the grab so that EXPECT_EQ compares like with like, pixel by pixel.
    QImage expected(box, shown.format());
    expected.fill(Qt::black);
    {
      QPainter painter(&expected);
      // The reference frame is black, then the picture framed with blur fill, then the overlay on
      // top.
      paintFramedVideo(painter, QRectF(QPointF(0, 0), QSizeF(box)), picture, QStringLiteral("source"), FrameFill::blur);
      painter.drawImage(0, 0, overlay);
    }
    EXPECT_EQ(shown, expected);
  }
  // An empty list of parts counts as no overlay.
  view.setOverlay([](QSizeF) { return std::vector<FramePart>(); });
  EXPECT_FALSE(view.hasOverlay());
}
