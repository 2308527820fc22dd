/*
 * Checks media::stitchParts, which turns kept millisecond ranges and a microsecond video span into
 * parts laid back to back in microseconds.
 */
#include "media/keep_ranges.h"

#include <gtest/gtest.h>

using namespace vexila;

using namespace media;

TEST(KeepRanges, RangesAreLaidEndToEndInTheGivenOrder) {
  // 5000–7000 ms plays first at output 0, then 0–2000 ms at 2 s; the total is 4 s.
  const auto parts = stitchParts({{5000, 7000}, {0, 2000}}, {0, 10'000'000});
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].srcStartUs, 5'000'000);
  EXPECT_EQ(parts[0].outStartUs, 0);
  EXPECT_EQ(parts[1].srcStartUs, 0);
  EXPECT_EQ(parts[1].outStartUs, 2'000'000);
  EXPECT_EQ(stitchedDurationUs(parts), 4'000'000);
}

TEST(KeepRanges, RangesAreCutToTheVideoAndEmptyOnesTakeNoTime) {
  // -500 is cut to 0, 12000–15000 lies past the span and drops, 3000–3000 is empty, and 9000–11000
  // is cut to 9–10 s; output 1.5 s falls 0.5 s into that part, which is source 9.5 s.
  const auto parts = stitchParts({{-500, 1000}, {12000, 15000}, {3000, 3000}, {9000, 11000}}, {0, 10'000'000});
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].srcStartUs, 0);
  EXPECT_EQ(parts[0].srcEndUs, 1'000'000);
  EXPECT_EQ(parts[1].srcStartUs, 9'000'000);
  EXPECT_EQ(parts[1].srcEndUs, 10'000'000);
  EXPECT_EQ(parts[1].outStartUs, 1'000'000);
  EXPECT_EQ(parts[1].sourceTimeAt(1'500'000), 9'500'000);
}
