#include "subtitles/playback_clock.h"

#include "editor_project.h"
#include "subtitles/editor_session.h"
#include "subtitles/subtitle_style.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class PlaybackClockTest : public testing::Test {
 protected:
  qint64 now = 1'000'000;
  PlaybackClock clock{[this] { return now; }};
};

TEST_F(PlaybackClockTest, PositionRunsOnFromTheLastReportWhilePlaying) {
  clock.report(5000);
  clock.setPlaying(true);
  now += 300;
  EXPECT_EQ(clock.position(), 5300);
  // The same position again does not restart the stopwatch; a new one does.
  clock.report(5000);
  EXPECT_EQ(clock.position(), 5300);
  clock.report(5250);
  EXPECT_EQ(clock.position(), 5250);
  now += 100;
  EXPECT_EQ(clock.position(), 5350);
}

TEST_F(PlaybackClockTest, PausedPositionStandsStill) {
  clock.report(2000);
  clock.setPlaying(true);
  now += 400;
  clock.setPlaying(false);
  EXPECT_EQ(clock.position(), 2400);
  now += 5000;
  EXPECT_EQ(clock.position(), 2400);
  clock.report(2380);  // where the player really stopped
  EXPECT_EQ(clock.position(), 2380);
  // Starting again runs from there.
  clock.setPlaying(true);
  now += 20;
  EXPECT_EQ(clock.position(), 2400);
}

TEST_F(PlaybackClockTest, PlayingIntoACutJumpsToItsEndOnce) {
  const Cuts cuts = {{10000, 20000}, {30000, 31000}};
  clock.report(9990);
  EXPECT_FALSE(clock.skipTarget(cuts));  // paused: no jump
  clock.setPlaying(true);
  EXPECT_FALSE(clock.skipTarget(cuts));
  now += 20;
  EXPECT_EQ(clock.skipTarget(cuts), 20000);
  EXPECT_TRUE(clock.skipping());
  EXPECT_EQ(clock.position(), 20000);
  now += 16;
  EXPECT_FALSE(clock.skipTarget(cuts));  // the seek is still in flight
  // A report the player sent before it got there does not pull the position back.
  clock.report(10040);
  EXPECT_EQ(clock.position(), 20016);
  EXPECT_TRUE(clock.skipping());
  clock.report(20010);
  EXPECT_FALSE(clock.skipping());
  EXPECT_EQ(clock.position(), 20010);
  EXPECT_FALSE(clock.skipTarget(cuts));
  now += 10000;
  EXPECT_EQ(clock.skipTarget(cuts), 31000);
}

TEST_F(PlaybackClockTest, AUserSeekWinsOverAJumpInFlight) {
  const Cuts cuts = {{10000, 20000}};
  clock.report(10500);
  clock.setPlaying(true);
  ASSERT_EQ(clock.skipTarget(cuts), 20000);
  clock.seek(3000);
  EXPECT_FALSE(clock.skipping());
  EXPECT_EQ(clock.position(), 3000);
  clock.report(3040);  // the player's reports count again at once
  EXPECT_EQ(clock.position(), 3040);
}

TEST_F(PlaybackClockTest, PausedOnAnAnimatedCueShowsItSettled) {
  EditorProject disk;
  EditorSession session(disk.project);
  session.setStyle(session.project().style.copyWith({.animation = CueAnimation::pop}));
  const qint64 start = session.cues()[1].startMs;
  clock.report(start + 100);
  EXPECT_EQ(session.timeline().stateAt(clock.position(), !clock.playing()).progress, 1);
  clock.setPlaying(true);
  EXPECT_LT(session.timeline().stateAt(clock.position(), !clock.playing()).progress, 1);
  session.lastSave().waitForFinished();
}

}  // namespace
