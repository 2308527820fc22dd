#include "core/relative_time.h"

#include <gtest/gtest.h>

namespace vexila {
namespace {

// A fixed afternoon, local time, so that "earlier today" and "yesterday" do not depend on
// when the test runs.
const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 30, 0));

TEST(RelativeTimeTest, PhrasesWithinTheHourThenClockTimeThenDay) {
  struct Case {
    qint64 secondsAgo;
    const char *expected;
  };
  const Case cases[] = {
      {30, "vài giây trước"},       {60, "khoảng một phút trước"},
      {10 * 60, "10 phút trước"},   {50 * 60, "khoảng 1 tiếng trước"},
      {3 * 3600 + 5 * 60, "12:25"},  // earlier today: the hour and minute form
      {20 * 3600, "16 thg 12"},      // yesterday: the month and day form
  };
  for (const Case &c : cases)
    EXPECT_EQ(relativeTime(kNow.addSecs(-c.secondsAgo), "vi", kNow), QString::fromUtf8(c.expected)) << c.secondsAgo;
}

TEST(RelativeTimeTest, AFutureTimeCountsAsNow) {
  EXPECT_EQ(relativeTime(kNow.addSecs(600), "vi", kNow), "vài giây trước");
}

}  // namespace
}  // namespace vexila
