#include "core/ui/circle_button.h"
#include "core/ui/pill.h"
#include "core/ui/video_thumb.h"
#include "ui_test.h"

#include <QAccessible>
#include <QSignalSpy>

namespace vexila {
namespace {

class WidgetsTest : public UiTest {};

TEST_F(WidgetsTest, VideoThumbHoldsItsAspectAndHeight) {
  const std::pair<double, double> aspects[] = {{0, 1.0}, {-2, 1.0}, {3.0, 1.78}, {0.3, 0.56}, {1.5, 1.5}};
  for (const auto &[given, shown] : aspects) EXPECT_DOUBLE_EQ(VideoThumb::shownAspect(given), shown) << given;
  EXPECT_EQ(VideoThumb::shownMaxHeight(100), 220);
  EXPECT_EQ(VideoThumb::shownMaxHeight(1000), 420);

  const VideoThumb square({}, 0, 300, false);
  EXPECT_EQ(square.pictureSize(1000), QSize(300, 300));
  const VideoThumb wide({}, 3.0, 300, false);
  EXPECT_EQ(wide.pictureSize(1000), QSize(534, 300));  // 1.78 wide per unit of height
}

// How many pixels of the button's picture are close to `color`.
int pixelsNear(const QImage &image, const QColor &color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) + std::abs(p.blue() - color.blue()) <
          12)
        ++count;
    }
  return count;
}

TEST_F(WidgetsTest, ACircleButtonWithoutActionIsMutedAndIgnoresClicks) {
  openWindow({400, 300});
  CircleButton button("share-network", false, 120, "Chia sẻ", window.get());
  button.resize(button.sizeHint());
  button.show();
  QSignalSpy clicked(&button, &QAbstractButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicked.size(), 1);
  EXPECT_GT(pixelsNear(button.grab().toImage(), appColors().ink), 10);

  button.setActive(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicked.size(), 1);
  const QImage muted = button.grab().toImage();
  EXPECT_GT(pixelsNear(muted, appColors().muted), 10);
  EXPECT_EQ(pixelsNear(muted, appColors().ink), 0);
}

TEST_F(WidgetsTest, PaintedWidgetsAreNamedByWhatAPersonSees) {
  CircleButton button("gear", true, 48, "Cài đặt");
  Pill pill("MIT");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), "Cài đặt");
  EXPECT_EQ(button.toolTip(), "Cài đặt");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&pill)->text(QAccessible::Name), "MIT");
}

}  // namespace
}  // namespace vexila
