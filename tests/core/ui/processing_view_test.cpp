/*
 * Tests ProcessingView by feeding it ProcessingInput values and checking its percent text,
 * activity text, time line, progress bar fraction, step indicator and cancel button. The fixture
 * places the view in a page pushed onto a navigator and gives it a clock lambda that reads the
 * fixture's `now`. Tests move time by raising `now` before each setInput. The real waits only let
 * the percent counting animation finish, and they never show up in the times the view reports.
 */
#include "core/ui/processing_view.h"

#include "core/ui/scanning_thumb.h"
#include "core/ui/step_indicator.h"
#include "ui_test.h"

#include <QPushButton>
#include <QSignalSpy>

using namespace vexila;

namespace {

class ProcessingViewTest : public UiTest {
 protected:
  ProcessingView *open(const ProcessingInput &input) {
    Navigator *navigator = openWindow(QSize(1000, 800));
    auto *page = new Page("Xử lý");
    auto *layout = new QVBoxLayout(page);
    // The view's clock is this lambda. The expected times below count only the advances of `now`,
    // never the real qWait periods.
    view = new ProcessingView(input, [this] { return now; });
    layout->addWidget(view);
    navigator->push(page);
    settle();
    return view;
  }

  const QStringList steps{"Đọc video", "Tách âm thanh", "Nhận diện giọng nói"};
  qint64 now = 100'000;
  ProcessingView *view = nullptr;
};

TEST_F(ProcessingViewTest, TimeLineFollowsTheEstimateRuleAndRestartsWithEachStep) {
  // The percent of -1 means unknown: the text shows "…" and the bar has no fraction, so it is
  // indeterminate.
  open({{}, 16.0 / 9, steps, 0, -1, QStringLiteral("Tiếng Việt")});
  EXPECT_EQ(view->percentText(), QStringLiteral("…"));
  EXPECT_FALSE(view->picture()->barFraction());  // indeterminate
  EXPECT_EQ(view->activityText(), QStringLiteral("Đang đọc video"));
  EXPECT_EQ(view->timeText(), QStringLiteral("Tiếng Việt · đã chạy 0:00"));

  struct Case {
    int step;
    int percent;
    qint64 advanceMs;  // of the clock before the input
    const char *percentText;
    const char *timeText;
  };
  // Traced from `now` = 100'000. After 10 s at 2%, the elapsed 0:10 shows. At 50%, with 10 s spent
  // on the first half, the estimate left is 0:10. At 100% the elapsed time 0:11 returns. In step
  // 1, 1'999 ms later the total is 12.999 s, shown as 0:12, so seconds are cut rather than
  // rounded. One more ms makes 2 s spent on half the step, so 0:02 remains.
  const Case cases[] = {
      {0, 2, 10'000, "2%", "Tiếng Việt · đã chạy 0:10"},
      {0, 50, 0, "50%", "Tiếng Việt · còn khoảng 0:10"},
      {0, 100, 1'000, "100%", "Tiếng Việt · đã chạy 0:11"},
      // A new step: for its first two seconds the total time shows.
      {1, 50, 0, "50%", "Tiếng Việt · đã chạy 0:11"},
      {1, 50, 1'999, "50%", "Tiếng Việt · đã chạy 0:12"},
      {1, 50, 1, "50%", "Tiếng Việt · còn khoảng 0:02"},
      {1, -1, 0, "…", "Tiếng Việt · đã chạy 0:13"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.percent << "%");
    now += c.advanceMs;
    view->setInput({{}, 16.0 / 9, steps, c.step, c.percent, QStringLiteral("Tiếng Việt")});
    // The margin of 100 ms past kCountMs lets the percent finish counting before it is read.
    QTest::qWait(ProcessingView::kCountMs + 100);
    EXPECT_EQ(view->percentText(), QString::fromUtf8(c.percentText));
    EXPECT_EQ(view->timeText(), QString::fromUtf8(c.timeText));
    EXPECT_EQ(view->activityText(),
              c.step == 0 ? QStringLiteral("Đang đọc video") : QStringLiteral("Đang tách âm thanh"));
    if (c.percent >= 0) {
      ASSERT_TRUE(view->picture()->barFraction());
      EXPECT_DOUBLE_EQ(*view->picture()->barFraction(), c.percent / 100.0);
    } else {
      EXPECT_FALSE(view->picture()->barFraction());
    }
  }
}

TEST_F(ProcessingViewTest, PercentCountsToEachNewValue) {
  open({{}, 1.0, steps, 2, 10, std::nullopt});
  QTest::qWait(ProcessingView::kCountMs + 100);
  view->setInput({{}, 1.0, steps, 2, 90, std::nullopt});
  QTest::qWait(ProcessingView::kCountMs / 2);
  // chopped(1) drops the trailing "%". Halfway through the count the value must lie strictly
  // between the old and the new one, with no exact curve required.
  const int halfway = view->percentText().chopped(1).toInt();
  EXPECT_GT(halfway, 10);
  EXPECT_LT(halfway, 90);
  QTest::qWait(ProcessingView::kCountMs);
  EXPECT_EQ(view->percentText(), QStringLiteral("90%"));
}

TEST_F(ProcessingViewTest, StepperMarksFinishedCurrentAndLaterSteps) {
  using State = StepIndicator::State;
  struct Case {
    int step;
    std::vector<State> states;
  };
  const Case cases[] = {
      {0, {State::current, State::later, State::later}},
      {1, {State::finished, State::current, State::later}},
      {2, {State::finished, State::finished, State::current}},
  };
  open({{}, 1.0, steps, 0, -1, std::nullopt});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    // The percent stays unknown here, so only the step decides the stepper's states and its
    // accessible description, which is the current step's name.
    view->setInput({{}, 1.0, steps, c.step, -1, std::nullopt});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view->stepper()->stateOf(i), c.states[i]) << i;
    EXPECT_EQ(view->stepper()->accessibleDescription(), steps[c.step]);
  }
}

TEST_F(ProcessingViewTest, CancelButtonIsReachedByKeyboardAndAsksToStop) {
  open({{}, 1.0, steps, 1, 30, std::nullopt});
  QSignalSpy cancelled(view, &ProcessingView::cancelRequested);
  QPushButton *cancel = view->cancelButton();
  EXPECT_EQ(cancel->accessibleName(), QStringLiteral("Hủy"));
  EXPECT_GE(cancel->width(), 140);
  EXPECT_GE(cancel->height(), 48);
  // Cancel is the view's first tab stop. Space on it must emit cancelRequested exactly once.
  EXPECT_EQ(firstTabStop(view), cancel);
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Space);
  EXPECT_EQ(cancelled.size(), 1);
}

}  // namespace
