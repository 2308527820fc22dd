#include "youtube/youtube_cue_at.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

Segment cue(qint64 startMs, qint64 endMs) {
  Segment segment;
  segment.startMs = startMs;
  segment.endMs = endMs;
  segment.text = "x";
  return segment;
}

TEST(YoutubeCueAt, FindsTheCueHoldingThePosition) {
  // A gap between the first two cues; the second ends where the third starts.
  const Segments cues = {cue(1000, 2000), cue(3000, 4000), cue(4000, 5000)};
  const std::pair<qint64, int> cases[] = {
      {0, -1},    {999, -1},  {1000, 0},   {1999, 0}, {2000, -1},  // the end belongs to the cue no more
      {2500, -1}, {3000, 1},  {3999, 1},   {4000, 2},              // the next cue starts at that moment
      {4999, 2},  {5000, -1}, {90000, -1},
  };
  for (const auto &[position, index] : cases) EXPECT_EQ(youtubeCueAt(cues, position), index) << position;
}

TEST(YoutubeCueAt, NoCuesGiveNone) { EXPECT_EQ(youtubeCueAt({}, 0), -1); }

}  // namespace
