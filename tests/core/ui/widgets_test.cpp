#include "core/ui/circle_button.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/tabular_figures.h"
#include "core/ui/theme.h"
#include "core/ui/video_thumb.h"
#include "ui_test.h"

#include <QAccessible>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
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

// The rightmost column with ink of `text` drawn left-aligned by drawFigures.
int rightmostInk(const QFont &font, const QString &text) {
  QImage image(200, 40, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  drawFigures(painter, QRectF(10, 0, 180, 40), Qt::AlignLeft, text);
  painter.end();
  for (int x = image.width() - 1; x >= 0; --x)
    for (int y = 0; y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) < 128) return x;
  return -1;
}

// A figure that counts keeps the text after it in place: every digit takes the same width.
TEST_F(WidgetsTest, CountingFiguresKeepTheTextAfterThemInPlace) {
  const QFont font = textFont(TextRole::label);
  // The interface font's own digits differ in width, or this would prove nothing.
  ASSERT_NE(QFontMetricsF(font).horizontalAdvance("11%"), QFontMetricsF(font).horizontalAdvance("88%"));
  const std::pair<QString, QString> pairs[] = {
      {"11%", "88%"}, {"Đang tải 1% · 10/480 MB", "Đang tải 8% · 86/480 MB"}, {"0:01 đã chạy", "0:48 đã chạy"}};
  for (const auto &[one, other] : pairs) {
    EXPECT_DOUBLE_EQ(figuresWidth(font, one), figuresWidth(font, other)) << one.toStdString();
    EXPECT_EQ(rightmostInk(font, one), rightmostInk(font, other)) << one.toStdString();
  }
  FiguresLabel label("11%");
  label.setFont(font);
  const QSize before = label.sizeHint();
  label.setText("88%");
  EXPECT_EQ(label.sizeHint(), before);

  const QString facts = "1234 câu · 56 phút trước · song ngữ";
  for (const qreal width : {40.0, 120.0, 400.0})
    EXPECT_LE(figuresWidth(font, elidedFigures(font, facts, width)), width) << width;
  EXPECT_EQ(elidedFigures(font, facts, 400), facts);
}

// The darkest pixel of an image, as a colour's lightness.
int darkest(const QImage &image) {
  int value = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 200) value = std::min(value, QColor(image.pixel(x, y)).lightness());
  return value;
}

// A switch of theme while a screen is open repaints its icons and pills in the new colours:
// none keeps those of the theme it was made under (white on white after going dark).
TEST_F(WidgetsTest, IconsAndPillsFollowAThemeChange) {
  openWindow({400, 300});
  QPushButton button("Tạo dự án");
  setThemedIcon(&button, "plus", 18, &AppColors::onInk);
  Pill pill("Hợp máy RAM 8 GB", &AppColors::soft);
  pill.resize(pill.sizeHint());
  const auto iconImageOf = [&] { return button.icon().pixmap(QSize(18, 18)).toImage(); };
  const auto pillFill = [&] { return pill.grab().toImage().pixelColor(pill.width() / 2, 1); };
  EXPECT_GT(darkest(iconImageOf()), 200);  // white on the dark ink of the light theme
  EXPECT_EQ(pillFill(), appColors().soft);
  applyTheme(buildTheme(true));
  EXPECT_LT(darkest(iconImageOf()), 60);  // dark on the light ink of the dark theme
  EXPECT_EQ(pillFill(), appColors().soft);
  applyTheme(buildTheme(false));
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

// How far the pixel of `image` closest to `color` is from it (sum of the channel differences).
int distanceToNearest(const QImage &image, const QColor &color) {
  int nearest = 3 * 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      nearest = std::min(nearest, std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                                      std::abs(p.blue() - color.blue()));
    }
  return nearest;
}

// The style sheet fills a drop-down's field and leaves its arrow area empty: the chevron must
// still show at the right end, in the text colour of each theme and the muted one when disabled.
TEST_F(WidgetsTest, ADropDownShowsItsChevronAtTheRightInEveryState) {
  openWindow({400, 300});
  QComboBox box(window.get());
  box.addItems({"Tiếng Việt", "English"});
  box.setGeometry(20, 20, 320, 48);
  box.show();
  const auto chevron = [&] { return box.grab(QRect(box.width() - 36, 0, 36, box.height())).toImage(); };
  // A thin stroke is smoothed, so even its core only nears its colour.
  const int clear = 75, faint = 150;
  EXPECT_LT(distanceToNearest(chevron(), appColors().body), clear);

  box.resize(200, 48);  // follows the width
  EXPECT_LT(distanceToNearest(chevron(), appColors().body), clear);

  box.setEnabled(false);
  EXPECT_LT(distanceToNearest(chevron(), appColors().muted), clear);
  EXPECT_GT(distanceToNearest(chevron(), appColors().body), faint);
  box.setEnabled(true);

  applyTheme(buildTheme(true));
  EXPECT_LT(distanceToNearest(chevron(), appColors().body), clear);
  applyTheme(buildTheme(false));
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
