/*
 * Tests the remaining-time estimate for a processing step and the status line built from it.
 */
#include "core/processing_clock.h"

#include <gtest/gtest.h>

using namespace vexila;

// The estimate is stepMs × (100 − percent) / percent. It is given only from 3 to 99 % and from
// 2000 ms on. So 50 % after 10 000 ms leaves 10 000, and 99 % after 9 900 leaves 100.
TEST(ProcessingClock, EstimatesOnlyFromThreeToNinetyNinePercentAfterTwoSeconds) {
  struct Case {
    int percent;
    qint64 stepMs;
    std::optional<qint64> remaining;
  };
  const Case cases[] = {
      {50, 10'000, 10'000}, {-1, 10'000, std::nullopt},  {2, 10'000, std::nullopt}, {3, 3'000, 97'000},
      {99, 9'900, 100},     {100, 10'000, std::nullopt}, {50, 1'999, std::nullopt}, {50, 2'000, 2'000},
      {7, 2'000, 26'571},  // 2000 × 93 / 7 = 26 571.43, to the nearest millisecond
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% after " << c.stepMs << " ms");
    EXPECT_EQ(remainingEstimateMs(c.percent, c.stepMs), c.remaining);
  }
}

// With an estimate the line is the subtitle, a dot, and the time left. Without one it is the total
// time so far, which stays in minutes past an hour, so 4 503 000 ms reads 75:03.
TEST(ProcessingClock, TimeLineShowsTheEstimateOrTheTimeSoFarAfterTheSubtitle) {
  EXPECT_EQ(processingTimeLine(QStringLiteral("Tiếng Việt"), 50, 10'000, 65'000),
            QStringLiteral("Tiếng Việt · còn khoảng 0:10"));
  EXPECT_EQ(processingTimeLine(std::nullopt, -1, 10'000, 65'000), QStringLiteral("đã chạy 1:05"));
  EXPECT_EQ(processingTimeLine(QString(), 2, 10'000, 7'000), QStringLiteral("đã chạy 0:07"));
  EXPECT_EQ(processingTimeLine(std::nullopt, 40, 1'000, 4'503'000), QStringLiteral("đã chạy 75:03"));
}
