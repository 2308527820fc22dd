/*
 * Exercises the seek bar with synthetic mouse input on a bar 408 wide. A tap seeks to its share of
 * the duration. A drag sends throttled seeks, plus one more on release. Cuts are painted in
 * another shade over the played part of the track.
 */
#include "subtitles/ui/scrubber.h"

#include "../../core/ui/ui_test.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class ScrubberTest : public UiTest {
 protected:
  // A shown scrubber 408 wide: its track runs from x = 10 to x = 398 (388 long).
  Scrubber *scrubber(qint64 durationMs, bool dark = false) {
    openWindow(QSize(600, 200));
    auto *bar = new Scrubber(dark, false, window.get());
    bar->setGeometry(0, 0, 408, Scrubber::kBarHeight);
    bar->setDuration(durationMs);
    bar->show();
    return bar;
  }
  // Maps a share of the track to a pixel: 0.25 gives 10 + 97 = 107.
  static int trackX(double fraction) { return int(10 + fraction * 388); }
};

TEST_F(ScrubberTest, ATapSeeksToItsShareOfTheLength) {
  Scrubber *bar = scrubber(60000);
  QSignalSpy seeks(bar, &Scrubber::seekRequested);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(trackX(0.25), 12));
  ASSERT_EQ(seeks.size(), 1);
  // 107 px is a quarter of the track, and a quarter of 60000 ms is 15000.
  EXPECT_EQ(seeks[0][0].toLongLong(), 15000);
}

TEST_F(ScrubberTest, ADragSendsNoTwoSeeksWithin120MsAndTheReleaseAlwaysOne) {
  Scrubber *bar = scrubber(60000);
  QList<qint64> sentAt;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(bar, &Scrubber::seekRequested, bar, [&] { sentAt.append(clock.elapsed()); });
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(trackX(0.1), 12));
  // Sixty moves 8 ms apart take about half a second, long enough for several throttled seeks.
  for (int step = 1; step <= 60; ++step) {
    QTest::mouseMove(bar, QPoint(trackX(0.1 + step * 0.01), 12));
    QTest::qWait(8);
  }
  const qsizetype duringDrag = sentAt.size();
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(trackX(0.7), 12));
  ASSERT_EQ(sentAt.size(), duringDrag + 1);
  // The press and the moves: at least 120 ms apart.
  for (qsizetype i = 1; i < duringDrag; ++i) EXPECT_GT(sentAt[i] - sentAt[i - 1], Scrubber::kSeekIntervalMs);
  EXPECT_GT(duringDrag, 1);
  EXPECT_NEAR(bar->fraction(), 0.7, 0.005);
  EXPECT_FALSE(bar->dragging());
}

TEST_F(ScrubberTest, ACutIsMarkedOnItsShareOfTheTrack) {
  Scrubber *bar = scrubber(40000, true);
  // 10000 to 20000 of 40000 ms covers shares 0.25 to 0.5, so samples inside that range read darker
  // and those outside stay near white.
  bar->setCuts({{10000, 20000}});
  bar->setPosition(40000);  // all played: white, except where the cut is marked
  const QImage image = bar->grab().toImage();
  const int y = Scrubber::kBarHeight / 2;
  for (const double f : {0.27, 0.35, 0.48}) EXPECT_LT(qRed(image.pixel(trackX(f), y)), 200) << f;
  for (const double f : {0.1, 0.22, 0.53, 0.7}) EXPECT_GT(qRed(image.pixel(trackX(f), y)), 230) << f;
}

}  // namespace
